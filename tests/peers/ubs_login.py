"""The login screens and the session end of a UBS OFX service, for the connector tests (https_peer.py
routes, method POST):

    "handler": "ubs_login:auth"      on "/ofx/2_1_1/" (or "/ofx/2_1_1_iso/")  first screen
    "handler": "ubs_login:login1"    on "/ofx/login1"                          the challenge screen
    "handler": "ubs_login:session"   on "/ofx/session"                         the challenge answer, then OFX

Every login answer is a `Gui` screen (text/xml): the first names the contract step's target and hidden
fields and sets the session cookie "UBSSESSION"; the second carries the challenge (three values), the
session's target and its hidden field; the third is empty (the login succeeded) or carries an error code.
The host of each target is the request's own Host header, so the connector follows it under the bank's name
through the relay. After the first screen every request must carry the session cookie: without it the
answer is a screen with error code 100 ("Session expired").

The challenge screen's target also receives every OFX request of the session ("session" tells a form post
from an OFX document by its body). An OFX logoff (SONRQ with LOGOUT "Y") is answered with a sign-on status
and ends the session: later requests find it expired. Other OFX requests go to the route's "ofxHandler"
("module:function", called like a route handler) when one is given, else they get 404.

Settings, as keys of the route (all optional):
    contract        the accepted isiwebuserid ("12345678"); another gives error code 101
    challenge       the three challenge values (["11", "22", "33"])
    answer          the accepted answer, response1..4 two characters each, the last ones possibly shorter
                    or empty ("12345678"); a wrong one gives error code 103, a missing field 104
    token, session  the values of the hidden fields "token" (first screen) and "session" (challenge screen);
                    random hex when not given. The next step must send them back as they stand
    ofxHandler      the handler of the session's other OFX requests ("ubs_login:unanswered" holds them
                    "holdSeconds" (3) before a 503: the step after the login stays under way)
    screens         changes to one step's answer, by step ("auth", "login1", "session"), each an object:
        target      the screen's target ("{host}" becomes the request's host); null leaves it out
        noHidden    true: the screen carries no hidden field
        omit        names of GuiElem elements left out ("challenge2", ...)
        errorCode   [code, label]: the screen carries that error code (and nothing of the step is done)
        status      the answer's status (200)
        body        the answer's text instead of the screen
"""

import secrets
import threading
import time
import xml.etree.ElementTree as ElementTree
from xml.sax.saxutils import quoteattr

_LOCK = threading.Lock()
COOKIE = "UBSSESSION"
_TEXT_XML = [("Content-Type", "text/xml; charset=utf-8")]


def _form(request):
    return {name: value for name, value in request["form"]}


def _host(request):
    return request["headers"].get("host", "127.0.0.1")


def _change(request, step):
    return (request["route"].get("screens") or {}).get(step) or {}


def _screen(request, step, elements, target=None, name="Screen", cookies=()):
    """The step's screen with the test's changes applied: (status, headers, body)."""
    change = _change(request, step)
    headers = list(_TEXT_XML) + [("Set-Cookie", cookie) for cookie in cookies]
    status = int(change.get("status", 200))
    if "body" in change:
        return status, headers, change["body"].encode("utf-8")
    if "target" in change:
        target = change["target"]
        if target is not None:
            target = target.replace("{host}", _host(request))
    omitted = set(change.get("omit") or [])
    kept = [e for e in elements
            if e.get("name") not in omitted and not (change.get("noHidden") and e.get("type") == "hidden")]
    if change.get("errorCode"):
        code, label = change["errorCode"]
        kept.append({"name": "errorcode", "value": code, "label": label})
    attrs = " name=%s" % quoteattr(name)
    if target is not None:
        attrs += " target=%s" % quoteattr(target)
    body = "".join("<GuiElem %s/>" % " ".join("%s=%s" % (k, quoteattr(v)) for k, v in e.items())
                   for e in kept)
    text = '<?xml version="1.0" encoding="UTF-8"?><Gui%s>%s</Gui>' % (attrs, body)
    return status, headers, text.encode("utf-8")


def _error(request, step, code, label):
    return _screen(request, step, [{"name": "errorcode", "value": code, "label": label}])


def _has_session_cookie(request, state):
    with _LOCK:
        cookie = state.get("cookie")
    return bool(cookie) and request["cookies"].get(COOKIE) == cookie


def auth(request, state):
    token = request["route"].get("token") or secrets.token_hex(6)
    cookie = "S" + secrets.token_hex(10)
    with _LOCK:
        state["token"] = token
        state["cookie"] = cookie
        state.pop("session", None)
    return _screen(request, "auth",
                   [{"type": "hidden", "name": "step", "value": "1"},
                    {"type": "hidden", "name": "token", "value": token}],
                   target="https://%s/ofx/login1" % _host(request), name="AuthContract",
                   cookies=["%s=%s; Path=/; Secure; HttpOnly" % (COOKIE, cookie)])


def login1(request, state):
    route = request["route"]
    form = _form(request)
    with _LOCK:
        token = state.get("token")
    if not _has_session_cookie(request, state) or not token or form.get("token") != token:
        return _error(request, "login1", "100", "Session expired")
    if form.get("isiwebuserid") != route.get("contract", "12345678"):
        return _error(request, "login1", "101", "Contract number unknown")
    c1, c2, c3 = route.get("challenge", ["11", "22", "33"])
    session = route.get("session") or secrets.token_hex(8)
    with _LOCK:
        state["session"] = session
    return _screen(request, "login1",
                   [{"type": "hidden", "name": "session", "value": session},
                    {"name": "challenge1", "value": c1},
                    {"name": "challenge2", "value": c2},
                    {"name": "challenge3", "value": c3}],
                   target="https://%s/ofx/session" % _host(request), name="AuthChallenge")


def _expected_fields(answer):
    return [answer[2 * n:2 * n + 2] for n in range(4)]


def _challenge_answer(request, state):
    route = request["route"]
    form = _form(request)
    with _LOCK:
        known = state.get("session")
    if not _has_session_cookie(request, state) or not known or form.get("session") != known:
        return _error(request, "session", "102", "Session unknown")
    names = ["response%d" % n for n in range(1, 5)]
    if any(name not in form for name in names):
        return _error(request, "session", "104", "Answer incomplete")
    if [form[name] for name in names] != _expected_fields(route.get("answer", "12345678")):
        return _error(request, "session", "103", "Wrong answer")
    change = _change(request, "session")
    if change:
        return _screen(request, "session", [], name="LoginDone")
    with _LOCK:
        state["loggedIn"] = True
    return 200, list(_TEXT_XML), b""


def _ofx_text(element):
    return (element.text or "").strip() if element is not None else ""


def _logoff(request, state):
    with _LOCK:
        state["loggedIn"] = False
        state["session"] = None
        state["cookie"] = None
        state["logoffs"] = state.get("logoffs", 0) + 1
    body = ('<?xml version="1.0" encoding="UTF-8" standalone="no"?><OFX><SIGNONMSGSRSV1><SONRS>'
            "<STATUS><CODE>0</CODE><SEVERITY>INFO</SEVERITY></STATUS><LANGUAGE>GER</LANGUAGE>"
            "</SONRS></SIGNONMSGSRSV1></OFX>")
    return 200, [("Content-Type", "application/x-ofx")], body.encode("utf-8")


def unanswered(request, state):
    time.sleep(float(request["route"].get("holdSeconds", 3)))
    return 503, [("Content-Type", "text/plain; charset=utf-8")], b"held"


def session(request, state):
    """The challenge answer (a form post), then the session's OFX requests."""
    body = request["body"].lstrip()
    if not body.startswith(b"<"):
        return _challenge_answer(request, state)
    try:
        root = ElementTree.fromstring(body)
    except ElementTree.ParseError as error:
        return 400, [("Content-Type", "text/plain; charset=utf-8")], "not XML: %s" % error
    if not _has_session_cookie(request, state):
        return _error(request, "session", "100", "Session expired")
    if _ofx_text(root.find("./SIGNONMSGSRQV1/SONRQ/LOGOUT")) == "Y":
        return _logoff(request, state)
    handler = request["route"].get("ofxHandler")
    if not handler:
        return 404, [("Content-Type", "text/plain; charset=utf-8")], b"no OFX handler"
    module_name, _, function_name = handler.partition(":")
    module = __import__(module_name)
    return getattr(module, function_name)(request, state)
