"""The bank's messages of a CLX e-banking server (e-documents), for the connector tests and the application run
against the peer: an https_peer.py route with "handler": "clx_edocuments:messages", method GET, on
"<client path>/root/datatransfer/messagedownload" (no query in the path: the handler reads it).

The list request (NoData=1) answers a MESSAGEDOWNLOAD_RESPONSE with ErrorCode and one record per message
(PEME_ID, SHME_SOURCE_TYPE, SHME_ACCOUNT_NO); a message request (PemeId=<id>, NoData=0) answers the one record
with its contents and attachment (CONTENT_FILENAME and one CONTENT_DATA per PDF, Base64, broken over lines).
Every answer is XML in UTF-8. The PDFs are made here: one page per text, the text written in Helvetica.

Settings, as keys of the route (all optional):
    listCode        the list's ErrorCode (0); 5000 means no messages, -1 a refusal
    iban            the account of the default messages ("CH9300762011623852957")
    requireSession  true: a request without the session cookie of the login (clx_login.py, "CLXSESSION")
                    answers ErrorCode -1
    messages        the messages, in list order; without it, three default ones (below). Each an object:
        id          the bank's message id (PEME_ID), required
        kind        "B" a document with attachment, "M" a message ("B")
        sourceCode  SHME_SOURCE_CD: "1" to "4" and "7" statement, "6" credit advice, others other ("6")
        account     SHME_ACCOUNT_NO (the route's iban for "B", none for "M")
        text        SHME_TEXT (the document's title; the message's body)
        subject     SHME_SUBJECT (the message's title)
        sentAt      SHME_SENT_AT ("2024-03-05 10:11:12"); readAt: PEME_READ_AT ("2024-03-05")
        fileName    CONTENT_FILENAME (as sent, hostile or not); none: no CONTENT_FILENAME element
        attachment  a list of PDFs, each a list of page texts ([["IBAN <iban>", "Seite 2"]] for "B", none
                    for "M"); each becomes one CONTENT_DATA, which the client joins in order
        code        the message answer's ErrorCode (0); 5000 and -1 as for the list
        broken      true: the message answers a text that is no XML
        failTimes   the first this many requests for the message answer 503 without a body
Default messages: "CLX-B-1" a credit advice ("B", two-page attachment showing the IBAN, "Gutschrift.pdf"),
"CLX-M-2" a message without attachment ("M", subject "Neue Gebühren"), "CLX-B-3" a statement ("B", source 1,
one page). To show "one known" in the application, let a first connection file them, then run again: the
second list skips the ids the store holds.

The state counts the requests per id under "edocumentsFetched" (the list under "list").
"""

import base64
import urllib.parse


def _escape(text):
    return str(text).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def _pdf_text(text):
    data = str(text).encode("latin-1", "replace")
    return data.replace(b"\\", b"\\\\").replace(b"(", b"\\(").replace(b")", b"\\)")


def make_pdf(pages):
    """A PDF of one A4 page per text (lines split at "\\n"), Helvetica 11 points."""
    pages = list(pages) or [""]
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"]
    kids = []
    for text in pages:
        lines = str(text).split("\n")
        stream = b"BT /F1 11 Tf 60 760 Td 14 TL " + b" ".join(b"(" + _pdf_text(line) + b") '" for line in lines) + b" ET"
        objects.append(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream")
        content = len(objects)
        objects.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >>"
                       b" /Contents %d 0 R >>" % content)
        kids.append(len(objects))
    objects[1] = b"<< /Type /Pages /Count %d /Kids [%s] >>" % (len(kids), b" ".join(b"%d 0 R" % k for k in kids))
    out = b"%PDF-1.4\n"
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return out


def _default_messages(iban):
    return [
        {"id": "CLX-B-1", "kind": "B", "sourceCode": "6", "account": iban, "text": "Gutschrift",
         "sentAt": "2024-03-05 10:11:12", "fileName": "Gutschrift.pdf",
         "attachment": [["Gutschrift\nIBAN %s" % iban], ["Seite 2"]]},
        {"id": "CLX-M-2", "kind": "M", "subject": "Neue Gebühren", "text": "Ab 1. Mai gelten neue Gebühren.",
         "readAt": "2024-04-30"},
        {"id": "CLX-B-3", "kind": "B", "sourceCode": "1", "account": iban, "text": "Kontoauszug März",
         "sentAt": "2024-04-01", "fileName": "Kontoauszug.pdf", "attachment": [["Kontoauszug\nIBAN %s" % iban]]},
    ]


def _answer(body, status=200):
    return status, [("Content-Type", "text/xml; charset=utf-8")], body


def _response(code, inner=""):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<MESSAGEDOWNLOAD_RESPONSE>\n<ErrorCode>%d</ErrorCode>\n'
            '<table>%s</table>\n</MESSAGEDOWNLOAD_RESPONSE>\n' % (code, inner))


def _base64_lines(data):
    text = base64.b64encode(data).decode("ascii")
    return "\n".join(text[i:i + 76] for i in range(0, len(text), 76))


def _record(message, iban):
    kind = message.get("kind", "B")
    account = message.get("account", iban if kind.upper() == "B" else None)
    parts = ["<PEME_ID>%s</PEME_ID>" % _escape(message["id"]),
             "<SHME_MESSAGE_TYPE>%s</SHME_MESSAGE_TYPE>" % _escape(kind),
             "<SHME_SOURCE_CD>%s</SHME_SOURCE_CD>" % _escape(message.get("sourceCode", "6"))]
    for key, element in (("sentAt", "SHME_SENT_AT"), ("readAt", "PEME_READ_AT"), ("text", "SHME_TEXT"),
                         ("subject", "SHME_SUBJECT")):
        if message.get(key) is not None:
            parts.append("<%s>%s</%s>" % (element, _escape(message[key]), element))
    if account is not None:
        parts.append("<SHME_ACCOUNT_NO>%s</SHME_ACCOUNT_NO>" % _escape(account))
    attachment = message.get("attachment")
    if attachment is None and kind.upper() == "B":
        attachment = [["IBAN %s" % iban, "Seite 2"]]
    if attachment or message.get("fileName") is not None:
        parts.append("<ATTACHMENT_LIST><ATTACHMENT>")
        if message.get("fileName") is not None:
            parts.append("<CONTENT_FILENAME>%s</CONTENT_FILENAME>" % _escape(message["fileName"]))
        for pages in attachment or []:
            parts.append("<CONTENT_DATA>%s</CONTENT_DATA>" % _base64_lines(make_pdf(pages)))
        parts.append("</ATTACHMENT></ATTACHMENT_LIST>")
    return "<record>%s</record>" % "".join(parts)


def messages(request, state):
    route = request["route"]
    iban = route.get("iban", "CH9300762011623852957")
    all_messages = route.get("messages") or _default_messages(iban)
    fetched = state.setdefault("edocumentsFetched", {})
    session = state.get("session")
    if route.get("requireSession") and (session is None or request["cookies"].get("CLXSESSION") != session):
        return _answer(_response(-1))
    query = urllib.parse.parse_qs(urllib.parse.urlsplit(request["path"]).query, keep_blank_values=True)
    wanted = (query.get("PemeId") or [None])[0]
    if wanted is None:
        fetched["list"] = fetched.get("list", 0) + 1
        code = int(route.get("listCode", 0))
        if code != 0:
            return _answer(_response(code))
        records = "".join("<record><PEME_ID>\n%s\n</PEME_ID><SHME_SOURCE_TYPE>%s</SHME_SOURCE_TYPE>"
                          "<SHME_ACCOUNT_NO>%s</SHME_ACCOUNT_NO></record>"
                          % (_escape(m["id"]), _escape(m.get("sourceCode", "6")), _escape(m.get("account") or ""))
                          for m in all_messages)
        return _answer(_response(0, records))
    fetched[wanted] = fetched.get(wanted, 0) + 1
    message = next((m for m in all_messages if m["id"] == wanted), None)
    if message is None:
        return _answer(_response(5000))
    if fetched[wanted] <= int(message.get("failTimes", 0)):
        return 503, [("Content-Type", "text/plain; charset=utf-8")], b""
    if message.get("broken"):
        return 200, [("Content-Type", "text/plain; charset=utf-8")], b"Internal Server Error"
    code = int(message.get("code", 0))
    if code != 0:
        return _answer(_response(code))
    return _answer(_response(0, _record(message, iban)))
