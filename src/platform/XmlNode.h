// A node of a parsed XmlDocument (element, attribute, text or the document itself), as the readers of bank
// files see it: names without namespaces, text values, attributes, children, and XPath queries relative to
// the node. A node keeps its document alive, so it stays valid after the XmlDocument it came from is gone.
// A null node (isNull) answers empty values to everything: chains of look-ups need no checks between steps.
//
// Names. Every element and attribute is known by its local name, whatever namespace it was in; a name
// written with a prefix in the file ("PF:D_0805", "ns2:Document") keeps that prefix in name() and prefix()
// and is found by XPath both as "D_0805" and as "PF:D_0805".
//
// Queries are XPath 1.0 written without prefixes for namespaced names ("//Ntry[3]/Amt",
// "CdOrPrtry[Cd = 'OPBD']/../..", "./LIN/PF:D_0805", "////MsgId"); see XmlDocument for the exact rules.
// A query that finds nothing answers an empty result without error; a query that cannot be evaluated
// answers an empty result and its message through the optional error out-parameter (null text otherwise).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

struct _xmlNode;
struct XmlDocumentData;

class XmlNode
{
public:
    enum class Kind { Null, Document, Element, Attribute, Text, Other };

    XmlNode() = default;

    bool isNull() const { return m_node == nullptr; }
    Kind kind() const;

    // The name as written in the file ("PF:D_0805"), its local part ("D_0805") and prefix ("PF", or null).
    QString name() const;
    QString localName() const;
    QString prefix() const;
    // The namespace the element or attribute was in, as declared in the file; null when none.
    QString namespaceUri() const;
    // The namespace declarations written on this element, each in its textual form
    // (xmlns="urn:..." or xmlns:ns2="urn:..."), in the order of the file; empty for other nodes.
    QStringList namespaceDeclarations() const;

    // The string value: all text inside an element (CDATA included), an attribute's value, a text node's
    // text. Null for a null node; "" for an element without text.
    QString text() const;
    // The line of the file where the node starts (0 when unknown).
    int line() const;

    // The attribute's value, or null when the element has no such attribute. The name is compared with the
    // attribute's local name, or with its qualified name when it holds a prefix ("xsi:schemaLocation").
    QString attribute(const QString& name) const;
    bool hasAttribute(const QString& name) const { return !attribute(name).isNull(); }

    // Child elements in document order, all of them or those of one name (local, or qualified with prefix).
    QList<XmlNode> children() const;
    QList<XmlNode> children(QStringView name) const;
    QList<XmlNode> children(const QString& name) const { return children(QStringView(name)); }
    XmlNode firstChild(QStringView name) const;
    XmlNode firstChild(const QString& name) const { return firstChild(QStringView(name)); }
    // Child elements and child texts (CDATA included) in document order; comments are left out.
    QList<XmlNode> childNodes() const;
    XmlNode parent() const;

    // XPath from this node (relative paths start here; "/" and "//" start at the document).
    QList<XmlNode> nodes(const QString& xpath, QString* error = nullptr) const;
    XmlNode firstNode(const QString& xpath, QString* error = nullptr) const;
    XmlNode lastNode(const QString& xpath, QString* error = nullptr) const;
    // The text of the first or last node found; null when nothing is found. An expression that gives a
    // number, text or truth value ("count(//Ntry)") answers that value as text.
    QString firstText(const QString& xpath, QString* error = nullptr) const;
    QString lastText(const QString& xpath, QString* error = nullptr) const;
    // The text of every node found, in document order (empty texts included).
    QStringList texts(const QString& xpath, QString* error = nullptr) const;

    // The same node of the same document.
    bool operator==(const XmlNode& other) const { return m_node == other.m_node; }
    bool operator!=(const XmlNode& other) const { return m_node != other.m_node; }

private:
    friend class XmlDocument;
    friend struct XmlDocumentData;
    XmlNode(std::shared_ptr<const XmlDocumentData> document, _xmlNode* node);

    // Evaluates the query; nodes found in document order, or the scalar result as text in `scalar`.
    QList<XmlNode> evaluate(const QString& xpath, QString* error, QString* scalar) const;

    std::shared_ptr<const XmlDocumentData> m_document;
    _xmlNode* m_node = nullptr;
};
