"""The login of a Credit Suisse service, for the connector tests and the application run against the peer
(https_peer.py routes):

    "handler": "cs_login:xmlauth"   on "/dn/c/cls/dxi21/xmlauth" (POST)   DxiLogin, DxiLoginTokenSelection,
                                                                          DxiLoginChallenge,
                                                                          DxiLoginContractCollectionSelection
    "handler": "cs_login:logout"    on "/dn/c/d/logout.do" (GET)          the bank's logout

Every request is the form field "requestXML" holding a DxiRequest document, read the way a form decoder does
(cs_common.py): a document that was not percent-encoded reaches the checks altered. A right DxiLogin sets
the session cookie; every later step must carry it, or it is answered ResultCode "98" "No session".

Settings, as keys of the route (all optional):
    identID, password     the accepted login id and password ("anna", "Pässwörd+&"); the password arrives
                          as the Base64 of its UTF-8 bytes; others give ResultCode "9" with the description
                          loginRefusal ("Login refused"; null: no description)
    loginCode             the ResultCode of a right DxiLogin ("1"); another comes with loginDescription
    tokens                the tokens offered: a list of [index, type, value] ([["1", "text", "Token A"]])
    tokenCode             the ResultCode of a token selection ("2"); another comes with tokenDescription
    challenge             the challenge text (TokenDesc) of a token of any type but "securesign" ("Code 4711")
    challengeImage        the TokenChallenge of a "securesign" token: Base64 text, line breaks allowed ("")
    secret                the accepted answer ("123456"); another gives ResultCode "9" with secretRefusal
                          ("Wrong code"; null: no description)
    challengeCode         the ResultCode of a right answer: "3" when collections are given, else "0";
                          challengeDescription its description (none)
    collections           the contract collections sent with ResultCode "3": a list of [index, alias, value]
    collectionCode        the ResultCode of a collection selection ("0"); collectionDescription its text;
                          an index that is not among the collections gets "6" "Unknown collection"
    cookie                the session cookie's name ("DNSESSION"); its value is random, kept in the state
  what goes wrong on one step, named by its Transaction ("DxiLogin", ...):
    garbageOn             the answer is plain text without any element
    statusOn              the answer is HTTP 503 with an empty body
    emptyOn               the answer is 200 with an empty body
    slowOn, slowSeconds   the answer comes only after that many seconds (20)
The state holds "session" (the cookie value given by a right DxiLogin), "steps" (the Transaction of every
request received, in order) and "loggedOut" (logout count).
"""

import base64
import secrets
import threading
import time

import cs_common

_LOCK = threading.Lock()


def _session_ok(request, route, state):
    name = route.get("cookie", "DNSESSION")
    with _LOCK:
        session = state.get("session")
    return session is not None and request["cookies"].get(name) == session


def _password(body):
    try:
        return base64.b64decode(body.findtext("Password") or "", validate=True).decode("utf-8")
    except Exception:
        return None


def _login(route, body, state):
    if (body.findtext("IdentID") or "") != route.get("identID", "anna") or \
            _password(body) != route.get("password", "Pässwörd+&"):
        return cs_common.answer("9", route.get("loginRefusal", "Login refused"))
    code = str(route.get("loginCode", "1"))
    if code != "1":
        return cs_common.answer(code, route.get("loginDescription"))
    session = secrets.token_hex(8)
    with _LOCK:
        state["session"] = session
    tokens = route.get("tokens", [["1", "text", "Token A"]])
    content = "".join(cs_common.element("Token", value, index=index, type=kind)
                      for index, kind, value in tokens)
    cookie = "%s=%s; Path=/; Secure; HttpOnly" % (route.get("cookie", "DNSESSION"), session)
    return cs_common.answer("1", None, content, headers=[("Set-Cookie", cookie)])


def _token_selection(route, body, state):
    code = str(route.get("tokenCode", "2"))
    if code != "2":
        return cs_common.answer(code, route.get("tokenDescription"))
    index = body.findtext("TokenIndex") or ""
    kinds = {str(i): kind for i, kind, _value in route.get("tokens", [["1", "text", "Token A"]])}
    if index not in kinds:
        return cs_common.answer("5", "Unknown token")
    if kinds[index] == "securesign":
        content = cs_common.element("TokenType", "securesign") + \
            cs_common.element("TokenChallenge", route.get("challengeImage", ""))
    else:
        content = cs_common.element("TokenType", kinds[index]) + \
            cs_common.element("TokenDesc", route.get("challenge", "Code 4711"))
    return cs_common.answer("2", None, content)


def _challenge(route, body, state):
    if (body.findtext("Secret") or "") != route.get("secret", "123456"):
        return cs_common.answer("9", route.get("secretRefusal", "Wrong code"))
    collections = route.get("collections")
    code = str(route.get("challengeCode", "3" if collections else "0"))
    content = ""
    if code == "3":
        content = "".join(cs_common.element("ContractCollection", value, index=index, alias=alias)
                          for index, alias, value in collections or [])
    return cs_common.answer(code, route.get("challengeDescription"), content)


def _collection_selection(route, body, state):
    index = body.findtext("ContractCollectionIndex") or ""
    if index not in [str(i) for i, _alias, _value in route.get("collections") or []]:
        return cs_common.answer("6", "Unknown collection")
    return cs_common.answer(str(route.get("collectionCode", "0")), route.get("collectionDescription"))


_STEPS = {
    "DxiLogin": _login,
    "DxiLoginTokenSelection": _token_selection,
    "DxiLoginChallenge": _challenge,
    "DxiLoginContractCollectionSelection": _collection_selection,
}


def xmlauth(request, state):
    route = request["route"]
    document = cs_common.request_document(request)
    if document is None:
        return cs_common.answer("99", "requestXML missing or not XML")
    kind = cs_common.transaction(document)
    with _LOCK:
        state.setdefault("steps", []).append(kind)
    if route.get("slowOn") == kind:
        time.sleep(float(route.get("slowSeconds", 20)))
    if route.get("statusOn") == kind:
        return 503, [("Content-Type", "text/plain")], b""
    if route.get("emptyOn") == kind:
        return 200, [("Content-Type", cs_common.CONTENT_TYPE)], b""
    if route.get("garbageOn") == kind:
        return 200, [("Content-Type", "text/plain; charset=utf-8")], "Wartung bis 06:00 Uhr".encode("utf-8")
    step = _STEPS.get(kind)
    if step is None:
        return cs_common.answer("97", "Unknown transaction")
    if kind != "DxiLogin" and not _session_ok(request, route, state):
        return cs_common.answer("98", "No session")
    return step(route, cs_common.request_element(document), state)


def logout(request, state):
    with _LOCK:
        state["loggedOut"] = state.get("loggedOut", 0) + 1
        state["session"] = None
    return 200, [("Content-Type", "text/html; charset=utf-8")], b"<html><body>bye</body></html>"
