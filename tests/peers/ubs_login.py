"""The login screens of a UBS OFX service, for the connector tests (https_peer.py routes, method POST):

    "handler": "ubs_login:auth"      on "/ofx/2_1_1/" (or "/ofx/2_1_1_iso/")  first screen
    "handler": "ubs_login:login1"    on "/ofx/login1"                          the challenge screen
    "handler": "ubs_login:session"   on "/ofx/session"                         the challenge answer

Every answer is a `Gui` screen (text/xml): the first names the contract step's target and hidden fields, the
second the challenge (three values) and the session's target, the third is empty (the login succeeded) or
carries an error code. The host of each target is the request's own Host header, so the connector follows it
under the bank's name through the relay.

Settings, as keys of the route (all optional):
    contract        the accepted isiwebuserid ("12345678"); another gives error code 101
    challenge       the three challenge values (["11", "22", "33"])
    answer          the accepted response1..4 joined ("12345678")
"""

import secrets
import threading
from xml.sax.saxutils import quoteattr

_LOCK = threading.Lock()


def _form(request):
    return {name: value for name, value in request["form"]}


def _host(request):
    return request["headers"].get("host", "127.0.0.1")


def _screen(elements, target=None, name="Screen"):
    attrs = ' name=%s' % quoteattr(name)
    if target is not None:
        attrs += ' target=%s' % quoteattr(target)
    body = "".join("<GuiElem %s/>" % " ".join("%s=%s" % (k, quoteattr(v)) for k, v in e.items())
                   for e in elements)
    text = '<?xml version="1.0" encoding="UTF-8"?><Gui%s>%s</Gui>' % (attrs, body)
    return 200, [("Content-Type", "text/xml; charset=utf-8")], text.encode("utf-8")


def auth(request, state):
    token = secrets.token_hex(6)
    with _LOCK:
        state["token"] = token
    return _screen([{"type": "hidden", "name": "step", "value": "contract"},
                    {"type": "hidden", "name": "token", "value": token}],
                   target="https://%s/ofx/login1" % _host(request), name="AuthContract")


def login1(request, state):
    route = request["route"]
    form = _form(request)
    with _LOCK:
        token = state.get("token")
    if not token or form.get("token") != token:
        return _screen([{"type": "hidden", "name": "errorcode", "value": "100", "label": "Session expired"}])
    if form.get("isiwebuserid") != route.get("contract", "12345678"):
        return _screen([{"name": "errorcode", "value": "101", "label": "Contract number unknown"}])
    c1, c2, c3 = route.get("challenge", ["11", "22", "33"])
    session = secrets.token_hex(8)
    with _LOCK:
        state["session"] = session
    return _screen([{"type": "hidden", "name": "session", "value": session},
                    {"name": "challenge1", "value": c1},
                    {"name": "challenge2", "value": c2},
                    {"name": "challenge3", "value": c3}],
                   target="https://%s/ofx/session" % _host(request), name="AuthChallenge")


def session(request, state):
    route = request["route"]
    form = _form(request)
    with _LOCK:
        known = state.get("session")
    if not known or form.get("session") != known:
        return _screen([{"name": "errorcode", "value": "102", "label": "Session unknown"}])
    answer = "".join(form.get("response%d" % n, "") for n in range(1, 5))
    if answer != route.get("answer", "12345678"):
        return _screen([{"name": "errorcode", "value": "103", "label": "Wrong answer"}])
    with _LOCK:
        state["loggedIn"] = True
    return 200, [("Content-Type", "text/xml; charset=utf-8")], b""
