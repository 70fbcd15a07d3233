"""Shared parts of the Credit Suisse service modules (cs_login.py, cs_files.py, cs_edocuments.py): reading
the "requestXML" form field the way a form decoder does, and writing the service's XML answers.

The request body is a form ("application/x-www-form-urlencoded"): urllib.parse.parse_qs decodes it, so a
"+" that the client did not escape arrives as a space and an unescaped "&" cuts the field; the checks
therefore see exactly what a bank's form decoder would.
"""

import urllib.parse
import xml.etree.ElementTree as ET
from xml.sax.saxutils import escape

CONTENT_TYPE = "text/xml; charset=utf-8"


def request_xml(request):
    """The text of the "requestXML" field (the last one when repeated), or None when there is none."""
    parsed = urllib.parse.parse_qs(request["body"].decode("latin-1"), keep_blank_values=True,
                                   encoding="utf-8", errors="strict")
    values = parsed.get("requestXML")
    return values[-1] if values else None


def request_document(request):
    """The parsed DxiRequest (an ElementTree element), or None when the field is missing or not XML."""
    text = request_xml(request)
    if text is None:
        return None
    try:
        return ET.fromstring(text.encode("utf-8"))
    except ET.ParseError:
        return None


def transaction(document):
    """The Transaction text of a request document ("" when missing)."""
    return (document.findtext("RequestContent/Transaction") or "") if document is not None else ""


def request_element(document):
    """The request element: the last child of RequestContent."""
    content = document.find("RequestContent")
    children = list(content) if content is not None else []
    return children[-1] if children else None


def answer(result_code, description=None, content="", status=200, headers=None):
    """A service answer: ResultCode (left out when None), ResultDescription when given, then `content`
    (XML text written as it stands)."""
    parts = ["<?xml version=\"1.0\" encoding=\"UTF-8\"?><DxiResponse><Header><VendorApp>peer</VendorApp>"
             "</Header><ResponseContent>"]
    if result_code is not None:
        parts.append("<ResultCode>%s</ResultCode>" % escape(str(result_code)))
    if description is not None:
        parts.append("<ResultDescription>%s</ResultDescription>" % escape(description))
    parts.append(content)
    parts.append("</ResponseContent></DxiResponse>")
    all_headers = [("Content-Type", CONTENT_TYPE)] + list(headers or [])
    return status, all_headers, "".join(parts).encode("utf-8")


def element(name, text, **attributes):
    """One element with escaped text and attributes."""
    attrs = "".join(' %s="%s"' % (key, escape(str(value), {'"': "&quot;"})) for key, value in attributes.items())
    return "<%s%s>%s</%s>" % (name, attrs, escape(str(text)), name)
