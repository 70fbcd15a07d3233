#include "platform/XmlElement.h"

#include "platform/XmlLibrary.h"
#include "platform/XmlSchema.h"

#include <QHash>

#include <libxml/tree.h>
#include <libxml/xmlsave.h>

using namespace XmlLibrary;

XmlElement::XmlElement(const QString& name) : m_name(name) {}

XmlElement::XmlElement(const QString& name, const QString& text) : m_name(name), m_text(text) {}

XmlElement XmlElement::path(const QString& names, const QString& text)
{
    const QStringList steps = names.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (steps.isEmpty())
        return XmlElement(names, text);
    XmlElement inner(steps.constLast(), text);
    for (qsizetype k = steps.size() - 2; k >= 0; --k) {
        XmlElement outer(steps.at(k));
        outer.append(std::move(inner));
        inner = std::move(outer);
    }
    return inner;
}

XmlElement& XmlElement::setText(const QString& text)
{
    m_text = text;
    return *this;
}

XmlElement& XmlElement::setAttribute(const QString& name, const QString& value)
{
    for (auto& attribute : m_attributes) {
        if (attribute.first == name) {
            attribute.second = value;
            return *this;
        }
    }
    m_attributes.append({name, value});
    return *this;
}

QString XmlElement::attribute(const QString& name) const
{
    for (const auto& attribute : m_attributes) {
        if (attribute.first == name)
            return attribute.second;
    }
    return QString();
}

XmlElement& XmlElement::declareNamespace(const QString& prefix, const QString& uri)
{
    for (auto& ns : m_namespaces) {
        if (ns.first == prefix) {
            ns.second = uri;
            return *this;
        }
    }
    m_namespaces.append({prefix, uri});
    return *this;
}

XmlElement& XmlElement::append(XmlElement child)
{
    m_children.push_back(std::move(child));
    return *this;
}

XmlElement& XmlElement::append(std::optional<XmlElement> child)
{
    if (child)
        m_children.push_back(std::move(*child));
    return *this;
}

XmlElement& XmlElement::add(const QString& names, const QString& text)
{
    return append(path(names, text));
}

XmlElement& XmlElement::addElement(const QString& names)
{
    m_children.push_back(path(names));
    XmlElement* element = &m_children.back();
    while (!element->m_children.empty())
        element = &element->m_children.back();
    return *element;
}

const XmlElement* XmlElement::find(const QString& names) const
{
    const XmlElement* element = this;
    for (const QString& step : names.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const XmlElement* next = nullptr;
        for (const XmlElement& child : element->m_children) {
            if (child.m_name == step) {
                next = &child;
                break;
            }
        }
        if (!next)
            return nullptr;
        element = next;
    }
    return element;
}

namespace {

struct Builder
{
    xmlDocPtr doc;
    QString error;

    bool fail(const QString& message)
    {
        if (error.isNull())
            error = message;
        return false;
    }

    // The names checked so far, split: a file repeats a few dozen names many thousand times.
    QHash<QString, std::pair<QByteArray, QByteArray>> checked;

    // Splits "p:local"; an empty prefix for a plain name. False for a name XML cannot hold.
    bool splitName(const QString& name, QByteArray* prefix, QByteArray* local)
    {
        const auto known = checked.constFind(name);
        if (known != checked.cend()) {
            *prefix = known->first;
            *local = known->second;
            return true;
        }
        if (!checkName(name, prefix, local))
            return false;
        checked.insert(name, {*prefix, *local});
        return true;
    }

    bool checkName(const QString& name, QByteArray* prefix, QByteArray* local)
    {
        const QByteArray utf8 = name.toUtf8();
        if (name.isEmpty() || xmlValidateQName(xmlText(utf8), 0) != 0)
            return fail(QStringLiteral("\"%1\" is not a valid XML name").arg(name));
        const qsizetype colon = utf8.indexOf(':');
        *prefix = colon < 0 ? QByteArray() : utf8.left(colon);
        *local = colon < 0 ? utf8 : utf8.mid(colon + 1);
        if (prefix->startsWith("xmlns") || *local == "xmlns")
            return fail(QStringLiteral("\"%1\": namespaces are declared with declareNamespace").arg(name));
        return true;
    }

    xmlNsPtr namespaceFor(xmlNodePtr node, const QByteArray& prefix, const QString& name)
    {
        xmlNsPtr ns = xmlSearchNs(doc, node, prefix.isEmpty() ? nullptr : xmlText(prefix));
        if (!ns && !prefix.isEmpty())
            fail(QStringLiteral("\"%1\" uses the undeclared prefix \"%2\"")
                     .arg(name, QString::fromUtf8(prefix)));
        return ns;
    }

    bool build(const XmlElement& element, xmlNodePtr parent)
    {
        QByteArray prefix, local;
        if (!splitName(element.name(), &prefix, &local))
            return false;
        xmlNodePtr node = xmlNewDocNode(doc, nullptr, xmlText(local), nullptr);
        if (parent)
            xmlAddChild(parent, node);
        else
            xmlDocSetRootElement(doc, node);
        for (const auto& [nsPrefix, uri] : element.namespaces()) {
            const QByteArray p = nsPrefix.toUtf8();
            const QByteArray u = xmlSafeUtf8(uri);
            if (!nsPrefix.isEmpty() && xmlValidateNCName(xmlText(p), 0) != 0)
                return fail(QStringLiteral("\"%1\" is not a valid namespace prefix").arg(nsPrefix));
            xmlNewNs(node, xmlText(u), nsPrefix.isEmpty() ? nullptr : xmlText(p));
        }
        xmlNsPtr ns = namespaceFor(node, prefix, element.name());
        if (!prefix.isEmpty() && !ns)
            return false;
        xmlSetNs(node, ns);
        for (const auto& [name, value] : element.attributes()) {
            QByteArray attributePrefix, attributeLocal;
            if (!splitName(name, &attributePrefix, &attributeLocal))
                return false;
            const QByteArray v = xmlSafeUtf8(value);
            // xmlNewProp and xmlNewNsProp keep the value as plain text: "&" stays a character.
            if (attributePrefix.isEmpty()) {
                xmlNewProp(node, xmlText(attributeLocal), xmlText(v));
            } else {
                xmlNsPtr attributeNs = namespaceFor(node, attributePrefix, name);
                if (!attributeNs)
                    return false;
                xmlNewNsProp(node, attributeNs, xmlText(attributeLocal), xmlText(v));
            }
        }
        if (!element.text().isEmpty()) {
            const QByteArray t = xmlSafeUtf8(element.text());
            xmlAddChild(node, xmlNewDocTextLen(doc, xmlText(t), int(t.size())));
        }
        for (const XmlElement& child : element.children()) {
            if (!build(child, node))
                return false;
        }
        return true;
    }
};

} // namespace

namespace {

int xmlElementAppendChunk(void* context, const char* bytes, int length)
{
    static_cast<QByteArray*>(context)->append(bytes, length);
    return length;
}

} // namespace

QByteArray XmlElement::toXml(Output output, QString* error) const
{
    return write(output, error, nullptr, nullptr);
}

QByteArray XmlElement::toValidatedXml(const XmlSchema& schema, XmlValidation* validation,
                                      QString* error) const
{
    XmlValidation verdict;
    const QByteArray xml = write(Output::Document, error, &schema, &verdict);
    if (validation)
        *validation = verdict;
    return verdict.isValid() ? xml : QByteArray();
}

QByteArray XmlElement::write(Output output, QString* error, const XmlSchema* schema,
                             XmlValidation* validation) const
{
    if (error)
        *error = QString();
    IssueCapture capture;
    Builder builder{xmlNewDoc(BAD_CAST "1.0"), QString(), {}};
    QByteArray result;
    bool built = builder.build(*this, nullptr);
    if (built && schema) {
        *validation = schema->validateDocument(builder.doc);
        built = validation->isValid();
    }
    if (built) {
        int options = XML_SAVE_FORMAT | XML_SAVE_NO_EMPTY;
        if (output == Output::Fragment)
            options |= XML_SAVE_NO_DECL;
        // Written in chunks straight into the result: the library's own memory buffer would be copied
        // over as it grows, which dominates the writing of a large file.
        QByteArray written;
        xmlSaveCtxtPtr save = xmlSaveToIO(&xmlElementAppendChunk, nullptr, &written, "UTF-8", options);
        if (save) {
            const long outcome = output == Output::Fragment
                                     ? xmlSaveTree(save, xmlDocGetRootElement(builder.doc))
                                     : xmlSaveDoc(save, builder.doc);
            if (xmlSaveClose(save) >= 0 && outcome >= 0) {
                result = std::move(written);
                if (output == Output::Fragment && !result.endsWith('\n'))
                    result.append('\n');
            }
        }
        if (result.isEmpty())
            builder.fail(QStringLiteral("the XML library could not write the tree"));
    }
    xmlFreeDoc(builder.doc);
    if (error)
        *error = builder.error;
    return builder.error.isNull() ? result : QByteArray();
}
