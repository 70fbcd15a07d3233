"""The login of a Credit Suisse service, for the connector tests (https_peer.py routes, method POST):

    "handler": "cs_login:xmlauth"   on "/dn/c/cls/dxi21/xmlauth"   DxiLogin, DxiLoginTokenSelection,
                                                                   DxiLoginChallenge
    "handler": "cs_login:logout"    on "/dn/c/d/logout.do"          the bank's logout (GET)

Every request is the form field "requestXML" holding a DxiRequest document (cs_common.py).

Settings, as keys of the route (all optional):
    identID, password     the accepted login id and password ("anna", "Pässwörd+&"); the password arrives
                          as the Base64 of its UTF-8 bytes; others give ResultCode "9"
    tokens                the tokens offered: a list of [index, type, value] ([["1", "text", "Token A"]])
    challenge             the challenge text (TokenDesc) of a text token ("Code 4711")
    secret                the accepted answer ("123456"); another gives ResultCode "9"
    collections           with a list of [index, alias, value], DxiLoginChallenge answers ResultCode "3"
                          with these collections; else "0"
    cookie                the session cookie's name ("DNSESSION"); its value is random, kept in the state
The state holds "session" (the cookie value given by a right DxiLogin) and "loggedOut" (logout count).
"""

import base64
import secrets

import cs_common


def _session_ok(request, route, state):
    name = route.get("cookie", "DNSESSION")
    return state.get("session") is not None and request["cookies"].get(name) == state.get("session")


def xmlauth(request, state):
    route = request["route"]
    document = cs_common.request_document(request)
    if document is None:
        return cs_common.answer("99", "requestXML missing or not XML")
    kind = cs_common.transaction(document)
    body = cs_common.request_element(document)
    if kind == "DxiLogin":
        ident = body.findtext("IdentID") or ""
        try:
            password = base64.b64decode(body.findtext("Password") or "", validate=True).decode("utf-8")
        except Exception:
            password = None
        if ident != route.get("identID", "anna") or password != route.get("password", "Pässwörd+&"):
            return cs_common.answer("9", "Login refused")
        session = secrets.token_hex(8)
        state["session"] = session
        tokens = route.get("tokens", [["1", "text", "Token A"]])
        content = "".join(cs_common.element("Token", value, index=index, type=kind_)
                          for index, kind_, value in tokens)
        cookie = "%s=%s; Path=/; Secure; HttpOnly" % (route.get("cookie", "DNSESSION"), session)
        return cs_common.answer("1", None, content, headers=[("Set-Cookie", cookie)])
    if not _session_ok(request, route, state):
        return cs_common.answer("98", "No session")
    if kind == "DxiLoginTokenSelection":
        content = cs_common.element("TokenType", "text") + \
            cs_common.element("TokenDesc", route.get("challenge", "Code 4711"))
        return cs_common.answer("2", None, content)
    if kind == "DxiLoginChallenge":
        if (body.findtext("Secret") or "") != route.get("secret", "123456"):
            return cs_common.answer("9", "Wrong code")
        collections = route.get("collections")
        if collections:
            content = "".join(cs_common.element("ContractCollection", value, index=index, alias=alias)
                              for index, alias, value in collections)
            return cs_common.answer("3", None, content)
        return cs_common.answer("0")
    if kind == "DxiLoginContractCollectionSelection":
        return cs_common.answer("0")
    return cs_common.answer("97", "Unknown transaction")


def logout(request, state):
    state["loggedOut"] = state.get("loggedOut", 0) + 1
    state["session"] = None
    return 200, [("Content-Type", "text/html; charset=utf-8")], b"<html><body>bye</body></html>"
