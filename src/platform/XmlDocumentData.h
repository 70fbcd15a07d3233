// Internal to XmlDocument and XmlNode: the parsed libxml2 tree shared by a document and its nodes.
#pragma once

#include "platform/XmlIssue.h"

#include <QList>

#include <libxml/tree.h>

struct XmlDocumentData
{
    explicit XmlDocumentData(xmlDocPtr parsed) : doc(parsed) {}
    ~XmlDocumentData() { xmlFreeDoc(doc); }
    XmlDocumentData(const XmlDocumentData&) = delete;
    XmlDocumentData& operator=(const XmlDocumentData&) = delete;

    xmlDocPtr doc;
    QList<XmlIssue> issues;
    bool repaired = false;

    // The prefix an element or attribute was written with; kept in the node's _private slot because the
    // tree holds local names only (see XmlDocument.cpp). Null when none.
    static const xmlChar* writtenPrefix(const xmlNode* node)
    {
        if (!node || (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE))
            return nullptr;
        return static_cast<const xmlChar*>(node->_private);
    }
};
