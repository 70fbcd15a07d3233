// An XML element tree built by our writers (payment files, requests to banks) and written out as the banks
// expect: UTF-8 with the XML declaration, two-space indentation, every text and attribute escaped by the
// XML library, empty elements written as a start and an end tag. Texts are never pasted into markup.
//
//   XmlElement tx("CdtTrfTxInf");
//   tx.append(XmlElement("PmtId").add("InstrId", instrId).add("EndToEndId", endToEndId));
//   tx.addElement("Amt/InstdAmt").setText(amount).setAttribute("Ccy", currency);  // a path makes a chain
//   tx.append(cdtrAgt());                          // a std::optional<XmlElement>: nothing when empty
//   QByteArray file = document.toXml();
//
// An element holds text or child elements (text first when it holds both). Names may carry a prefix
// ("xsi:schemaLocation") declared on the element or an ancestor with declareNamespace(); an element without
// prefix is in the default namespace in effect. Characters that XML 1.0 cannot hold (control characters
// other than tab and line breaks) are left out of texts and attribute values.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <list>
#include <memory>
#include <optional>
#include <vector>

class XmlSchema;
struct XmlValidation;

class XmlElement
{
public:
    explicit XmlElement(const QString& name);
    // An element holding a text (a null text gives an empty element).
    XmlElement(const QString& name, const QString& text);

    // A chain of nested elements, "CdtrAgt/FinInstnId/BIC", the innermost holding the text.
    static XmlElement path(const QString& names, const QString& text = QString());

    const QString& name() const { return m_name; }
    const QString& text() const { return m_text; }
    XmlElement& setText(const QString& text);

    // Sets or replaces an attribute; attributes are written in the order first set.
    XmlElement& setAttribute(const QString& name, const QString& value);
    // The attribute's value, or null when not set.
    QString attribute(const QString& name) const;
    const QList<QPair<QString, QString>>& attributes() const { return m_attributes; }

    // Declares a namespace on this element; an empty prefix declares the default namespace.
    XmlElement& declareNamespace(const QString& prefix, const QString& uri);
    const QList<QPair<QString, QString>>& namespaces() const { return m_namespaces; }

    // Appends a child (nothing for an empty optional: builders answer std::nullopt for "leave it out").
    XmlElement& append(XmlElement child);
    XmlElement& append(std::optional<XmlElement> child);
    // Appends the chain of `path(names, text)`; answers this element, for adding siblings in a row.
    XmlElement& add(const QString& names, const QString& text);
    // Appends the chain of `path(names)` and answers its innermost element, to be filled in place (the
    // reference stays valid while more children are added anywhere in the tree).
    XmlElement& addElement(const QString& names);

    const std::list<XmlElement>& children() const { return m_children; }
    // The first element down a path of child names ("CdtrAcct/Id/IBAN"), or null.
    const XmlElement* find(const QString& names) const;

    enum class Output {
        Document, // with the XML declaration
        Fragment, // the element alone (e.g. one transaction of a file, for comparisons)
        CompactFragment // the element alone on one line, without indentation (requests sent as they stand)
    };
    // The tree as UTF-8 text. Empty, with the reason through `error`, when a name is not a valid XML
    // name or uses a prefix that no ancestor declares.
    QByteArray toXml(Output output = Output::Document, QString* error = nullptr) const;
    // The document as toXml writes it, checked against the schema on the tree itself (no reading of the
    // text; the check runs on a second thread while the text is written). Empty when the schema refuses the
    // tree (its verdict in `validation`, without lines) or the tree cannot be written (the reason in
    // `error`).
    QByteArray toValidatedXml(const XmlSchema& schema, XmlValidation* validation,
                              QString* error = nullptr) const;
    // The same with a check of this document started earlier (while its last parts were being made).
    QByteArray toValidatedXml(class XmlConcurrentCheck& check, XmlValidation* validation,
                              QString* error = nullptr) const;

private:
    QByteArray write(Output output, QString* error) const;

    QString m_name;
    QString m_text;
    QList<QPair<QString, QString>> m_attributes;
    QList<QPair<QString, QString>> m_namespaces;
    std::list<XmlElement> m_children;
};

// A schema check of a document on a second thread that starts while the document's last parts are still
// being made: the document keeps its shape from the start (the parts to come are elements already in place,
// filled in later), and the check reads each of those only once it has been released as complete. A large
// payment file is so checked while its transactions are made.
//
//   XmlConcurrentCheck check(document, schema, {&first, &second}); // in document order
//   first = makeTransaction(); check.release(1);
//   second = makeTransaction(); check.release(2);
//   QByteArray xml = document.toValidatedXml(check, &validation);
class XmlConcurrentCheck
{
public:
    XmlConcurrentCheck(const XmlElement& document, const XmlSchema& schema,
                       std::vector<const XmlElement*> pending);
    // Releases what is still pending and waits for the check.
    ~XmlConcurrentCheck();
    XmlConcurrentCheck(const XmlConcurrentCheck&) = delete;
    XmlConcurrentCheck& operator=(const XmlConcurrentCheck&) = delete;

    // The first `count` pending elements are complete and no longer change.
    void release(size_t count);
    // Releases what is still pending and answers the verdict (SchemaUnavailable without a schema).
    XmlValidation verdict();
    const XmlElement& document() const;

private:
    struct State;
    std::unique_ptr<State> d;
};

