"""The e-documents of a Credit Suisse service, for the connector tests (https_peer.py routes, method POST):

    "handler": "cs_edocuments:service"   on "/dn/c/d/dxi20/serviceinterface.do"   Transaction "edocs"

EDocsGetFilelistRequest answers the list of the route's "documents"; EDocsDownloadFileRequest answers the
document whose DocumentID, DocumentRecipient, DocIdChar and ModifyTicket match an entry of it (else
ResultCode "8"). Requests are read from "requestXML" as a form decoder does (cs_common.py).

Settings, as keys of the route:
    documents   a list of objects, each with the list entry's elements (AccountNumber, DocumentID,
                RecipientCif, DocIdChar, ModifyTicket, Filename, DocumentType, DateofIssue, ...) and:
                  pdfBase64      the document's bytes (Base64 in the route), sent as bytes.hex()
                  content        "hex" (default), "badhex" (hex with non-hexadecimal digits), "oddhex"
                                 (the last digit cut off), "notpdf" (the hex of a text that is no PDF)
                  answerFilename the Filename of the download answer (default: the entry's)
                  failDownload   the download is answered with status 500 and no body
                  refuseDownload the download is answered with ResultCode "8" "No such document"
    listCode    the list answer's ResultCode ("0")
    listRaw     a text answered to the list request as it stands (HTML, broken XML)
The state counts the downloads asked for under "downloads" (DocumentIDs in order).
"""

import base64

import cs_common


def _list_answer(route):
    if "listRaw" in route:
        return 200, [("Content-Type", cs_common.CONTENT_TYPE)], route["listRaw"].encode("utf-8")
    entries = []
    for document in route.get("documents", []):
        children = "".join(cs_common.element(name, value) for name, value in document.items()
                           if name[0].isupper() and name != "answerFilename")
        entries.append("<EDocsFileListEntry>%s</EDocsFileListEntry>" % children)
    return cs_common.answer(route.get("listCode", "0"), None,
                            "<EDocsFileList>%s</EDocsFileList>" % "".join(entries))


def _content(document):
    data = base64.b64decode(document.get("pdfBase64", ""))
    mode = document.get("content", "hex")
    if mode == "badhex":
        return data.hex()[:-4] + "zz"
    if mode == "oddhex":
        return data.hex()[:-1]
    if mode == "notpdf":
        return b"<html>not a document</html>".hex()
    return data.hex()


def service(request, state):
    route = request["route"]
    document = cs_common.request_document(request)
    if document is None or cs_common.transaction(document) != "edocs":
        return cs_common.answer("99", "requestXML missing, not XML or not edocs")
    body = cs_common.request_element(document)
    if body.tag == "EDocsGetFilelistRequest":
        return _list_answer(route)
    if body.tag != "EDocsDownloadFileRequest":
        return cs_common.answer("97", "Unknown request")
    asked = {name: body.findtext(name) or "" for name in
             ("DocumentRecipient", "DocumentID", "DocIdChar", "ModifyTicket")}
    state.setdefault("downloads", []).append(asked["DocumentID"])
    for entry in route.get("documents", []):
        if (entry.get("DocumentID", ""), entry.get("RecipientCif", ""), entry.get("DocIdChar", ""),
                entry.get("ModifyTicket", "")) != (asked["DocumentID"], asked["DocumentRecipient"],
                                                   asked["DocIdChar"], asked["ModifyTicket"]):
            continue
        if entry.get("failDownload"):
            return 500, [("Content-Type", "text/plain")], b""
        if entry.get("refuseDownload"):
            return cs_common.answer("8", "No such document")
        name = entry.get("answerFilename", entry.get("Filename", ""))
        content = cs_common.element("Filename", name) + cs_common.element("FileContent", _content(entry))
        return cs_common.answer("0", None, "<EDocsFile>%s</EDocsFile>" % content)
    return cs_common.answer("8", "No such document")
