"""The payment upload of the postal bank's e-banking interface, for the test peer (https_peer.py).

One handler, for the multipart POST of a pain.001 file to "/ap/ba/ef/fsw/appl/upload/xmlfile":

    {"path": "/ap/ba/ef/fsw/appl/upload/xmlfile", "method": "POST", "handler": "pf_upload:upload"}

It reads the body as the bank does, with the standard library's MIME parser (`email`), and checks the
form: the parts "p_kd_file_name" (the file, with a file name that is a plain name, no folder),
"p_file_ref", "p_sess_id", "p_file_format" = "5", "p_ursprung" = "502", "p_ursprung_vers" = "5.0" and
"p_sess_exit" = "0", in this order, none with a content type of its own; "p_sess_id" must be the route's
"session" (any non-empty value when the route names none). A form that differs is answered with
ERROR_NUMB 98 (99 for the session) and an ERROR_MSG that names the difference, without DATA.

What it answers otherwise comes from the route's keys (every one optional):

    verdict     the line of the DATA block ("FILE_ACCEPTED")
    noData      true: no DATA block at all
    errorNumb   the ERROR_NUMB block's value (0); null leaves the block out
    errorMsg    an ERROR_MSG block with this text, written as the bank writes it (entities kept)

The route's "delay" and "drop" keys (handled by the peer) stand for a slow or lost answer. The forms
received are kept in the peer's state "pfUploads" (each a dict: parts as (name, filename, content type,
bytes) tuples).
"""

import email.parser
import email.policy

EXPECTED = ["p_kd_file_name", "p_file_ref", "p_sess_id", "p_file_format", "p_ursprung", "p_ursprung_vers",
            "p_sess_exit"]
FIXED = {"p_file_format": b"5", "p_ursprung": b"502", "p_ursprung_vers": b"5.0", "p_sess_exit": b"0"}


def _parts(request):
    content_type = request.get("headers", {}).get("content-type", "")
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + request.get("body", b""))
    if not message.is_multipart():
        return None
    parts = []
    for part in message.iter_parts():
        parts.append((part.get_param("name", header="content-disposition"), part.get_filename(),
                      part.get("content-type"), part.get_payload(decode=True) or b""))
    return parts


def _problem(parts, session):
    if parts is None:
        return 98, "no multipart form"
    names = [name for name, _, _, _ in parts]
    if names != EXPECTED:
        return 98, "fields %s" % ",".join(str(name) for name in names)
    for name, filename, content_type, content in parts:
        if content_type is not None:
            return 98, "field %s has the content type %s" % (name, content_type)
        if name in FIXED and content != FIXED[name]:
            return 98, "field %s is %r" % (name, content[:40])
    filename = parts[0][1]
    if not filename or "/" in filename or "\\" in filename:
        return 98, "the file name %r is no plain name" % filename
    sent = parts[2][3].decode("utf-8", "replace")
    if not sent or (session is not None and sent != session):
        return 99, "unknown session"
    return None


def _block(tag, value):
    return "BEGIN_%s\n%s\nEND_%s\n" % (tag, value, tag)


def upload(request, state):
    route = request.get("route") or {}
    parts = _parts(request)
    problem = _problem(parts, route.get("session"))
    headers = [("Content-Type", "text/plain; charset=utf-8")]
    if problem:
        return 200, headers, (_block("ERROR_NUMB", problem[0]) + _block("ERROR_MSG", problem[1])).encode("utf-8")
    state.setdefault("pfUploads", []).append({"parts": parts})
    body = "BEGIN_HEADER\nEND_HEADER\n"
    if route.get("errorNumb", 0) is not None:
        body += _block("ERROR_NUMB", route.get("errorNumb", 0))
    if "errorMsg" in route:
        body += _block("ERROR_MSG", route["errorMsg"])
    if not route.get("noData"):
        body += _block("DATA", route.get("verdict", "FILE_ACCEPTED"))
    return 200, headers, body.encode("utf-8")
