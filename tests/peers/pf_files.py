"""The file list and the file downloads of the PostFinance e-banking server, for the connector tests and the
application run against the peer (https_peer.py routes with "handler": "pf_files:<function>").

Answers are plain text in "BEGIN_<TAG>" / "END_<TAG>" blocks, one value a line; a downloaded file travels
between "BEGIN_FILE" and "END_FILE" as raw bytes. Forms are read as Windows-1252
(parse_qsl(encoding="cp1252")).

Handler "pf_files:file_list", for "<base>/onl_kdl_file.sw_file_list_get" (p_sess_id, p_file_type,
p_file_status). Route keys:
    session   the p_sess_id the bank knows; another one is answered ERROR_NUMB 9001 "Session expired"
    lists     the answers given in turn (the last one again once the list is used up); each a map:
                error     ERROR_NUMB (0 when absent; null for no ERROR_NUMB block)
                errorMsg  ERROR_MSG
                files     a list of file entries, each a map of the file-list tags (FILE_NAME, FILETYP,
                          FILE_FORMAT, AUNR, ERSTELLDATUM, ...) to their texts
                raw       the whole answer's text instead of the blocks above
    Without "lists" (the application run against the peer) the list is empty.

Handler "pf_files:download", for "<base>/appl/download/file" (p_sess_id, p_filename, p_aunr, p_file_typ).
Route keys:
    session   as above
    files     a map from p_filename ("*" for any other) to one answer:
                error     ERROR_NUMB (0 when absent; null for no ERROR_NUMB block)
                errorMsg  ERROR_MSG
                path      FILE: the bytes of that local file
                base64    FILE: these bytes
                noFile    true: no FILE block at all
                raw       the whole answer's text instead
    A name the map does not hold (and no "*") is answered ERROR_NUMB 9002 without a file.

Each request is noted in the state's "pfFilesSeen" as {"kind": "list" or "download", "form": the form as
a map}.
"""

import base64 as _base64
import urllib.parse as _parse


def _form(request):
    body = request.get("body") or b""
    if isinstance(body, str):
        body = body.encode("latin-1")
    return dict(_parse.parse_qsl(body.decode("ascii", "replace"), keep_blank_values=True,
                                 encoding="cp1252"))


def _block(tag, value):
    return "BEGIN_%s\n%s\nEND_%s\n" % (tag, value, tag)


def _header(answer):
    text = ""
    error = answer.get("error", 0)
    if error is not None:
        text += _block("ERROR_NUMB", error)
    if answer.get("errorMsg") is not None:
        text += _block("ERROR_MSG", answer["errorMsg"])
    return text


def _answer(body):
    if isinstance(body, str):
        body = body.encode("utf-8")
    return 200, [("Content-Type", "text/plain; charset=utf-8")], body


def _note(state, kind, form):
    state.setdefault("pfFilesSeen", []).append({"kind": kind, "form": form})


def _begin(request, state, kind):
    """The form, the route and, for a session the bank does not know, its refusal (else None)."""
    form = _form(request)
    _note(state, kind, form)
    route = request.get("route") or {}
    wanted = route.get("session")
    if wanted is None or form.get("p_sess_id") == wanted:
        return form, route, None
    return form, route, _answer(_header({"error": 9001, "errorMsg": "Session expired"}))


def file_list(request, state):
    form, route, refused = _begin(request, state, "list")
    if refused is not None:
        return refused
    lists = route.get("lists") or [{"files": []}]
    index = state.get("pfFilesListIndex", 0)
    state["pfFilesListIndex"] = index + 1
    answer = lists[min(index, len(lists) - 1)]
    if "raw" in answer:
        return _answer(answer["raw"])
    files = answer.get("files") or []
    text = _header(answer) + _block("NBR_OF_FILES", len(files))
    for entry in files:
        text += "BEGIN_FILE\n"
        for tag, value in entry.items():
            text += _block(tag, value)
        text += "END_FILE\n"
    return _answer(text)


def download(request, state):
    form, route, refused = _begin(request, state, "download")
    if refused is not None:
        return refused
    files = route.get("files") or {}
    name = form.get("p_filename", "")
    answer = files.get(name, files.get("*"))
    if answer is None:
        answer = {"error": 9002, "errorMsg": "File not found", "noFile": True}
    if "raw" in answer:
        return _answer(answer["raw"])
    body = _header(answer).encode("utf-8")
    if not answer.get("noFile"):
        if "path" in answer:
            with open(answer["path"], "rb") as source:
                data = source.read()
        else:
            data = _base64.b64decode(answer.get("base64", ""))
        body += b"BEGIN_FILE\n" + data + b"\nEND_FILE\n"
    return _answer(body)
