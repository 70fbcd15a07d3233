"""The login and logout of a CLX e-banking server, for the connector tests and the application run against the
peer (https_peer.py routes with "handler": "clx_login:login" on "<authentication path>/offlinetool/" and
"clx_login:logout" on "<client path>/root/extras/logout", method POST).

One server answers the three login posts at one address, told apart by their fields:
    lang, contractid, password                 first step (RAIF: lang, CID_NUM, CID_CLEAR, PWD)
    AuthOptionMethod                           a login method chosen
    TAN (RAIF: TAN0)                           the second-factor code
Every answer is XML with an ErrorCode (0 accepted). The fields are read as a browser's form would be
(urllib's parse_qsl), so a password reaches the check exactly as the user typed it only when the client
encoded it.

Settings, as keys of the route (all optional):
    login, password    the credentials accepted ("4711", "secret"); RAIF's login is CID_NUM + "-" + CID_CLEAR
    options            the login methods offered after the password: a list of [method, type, info]
    authType           without options: the AuthType sent (none: the answer names no kind)
    listNo, challenge  the ListNo and ChallengeNoNew texts sent with the first step (kinds 1 and 2)
    photoTAN           the Base64 picture sent as ChallengeFotoTAN once a photoTAN method is chosen (or with
                       the first step when "photoTANAtOnce" is true)
    tan                the code accepted ("123456")
    refusal            the answer to wrong credentials: {"code": 7, "statusMsg": "...", "extra": "..."} where
                       "extra" is raw text put after the XML (a "URL=" address, say); default code 1 with the
                       text "Vertrag oder Passwort falsch"
    tanRefusal         the answer to a wrong code: {"code": 1} by default
    loggedIn           the answer to a right code: extra XML elements (text) inside the answer
A session cookie "CLXSESSION" is set by the first step and asked for by the later ones: a step without it
is refused with ErrorCode 2 "Sitzung abgelaufen". The state counts the logins ("logins") and logouts
("logouts").
"""

import secrets


def _xml(code, inner=""):
    return ('<?xml version="1.0" encoding="UTF-8"?><LoginResponse><ErrorCode>%d</ErrorCode>%s</LoginResponse>'
            % (code, inner))


def _escape(text):
    return (str(text).replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;"))


def _answer(body, cookie=None):
    headers = [("Content-Type", "text/xml; charset=utf-8")]
    if cookie:
        headers.append(("Set-Cookie", "CLXSESSION=%s; Path=/; Secure; HttpOnly" % cookie))
    return 200, headers, body


def _session_ok(request, state):
    session = state.get("session")
    return session is not None and request["cookies"].get("CLXSESSION") == session


def _options_xml(route):
    inner = ""
    for method, kind, info in route.get("options") or []:
        inner += ("<AuthOption><AuthOptionMethod>%s</AuthOptionMethod><AuthOptionType>%s</AuthOptionType>"
                  "<AuthOptionInfo>%s</AuthOptionInfo></AuthOption>" % (_escape(method), kind, _escape(info)))
    if "authType" in route:
        inner += "<AuthType>%s</AuthType>" % route["authType"]
    if "listNo" in route:
        inner += "<ListNo>%s</ListNo>" % _escape(route["listNo"])
    if "challenge" in route:
        inner += "<ChallengeNoNew>%s</ChallengeNoNew>" % _escape(route["challenge"])
    return inner


def login(request, state):
    route = request["route"]
    form = dict(request["form"])
    if "AuthOptionMethod" in form:
        if not _session_ok(request, state):
            return _answer(_xml(2, "<StatusMsg>Sitzung abgelaufen</StatusMsg>"))
        state["method"] = form["AuthOptionMethod"]
        kind = "4"
        for method, option_kind, _info in route.get("options") or []:
            if method == form["AuthOptionMethod"]:
                kind = str(option_kind)
        inner = "<AuthType>%s</AuthType>" % kind
        if "photoTAN" in route:
            inner += "<ChallengeFotoTAN>%s</ChallengeFotoTAN>" % route["photoTAN"]
        return _answer(_xml(0, inner))
    if "TAN" in form or "TAN0" in form:
        if not _session_ok(request, state):
            return _answer(_xml(2, "<StatusMsg>Sitzung abgelaufen</StatusMsg>"))
        code = form.get("TAN", form.get("TAN0"))
        if code != route.get("tan", "123456"):
            refusal = route.get("tanRefusal") or {"code": 1}
            inner = "<StatusMsg>%s</StatusMsg>" % _escape(refusal["statusMsg"]) if "statusMsg" in refusal else ""
            return _answer(_xml(int(refusal["code"]), inner))
        state["logins"] = state.get("logins", 0) + 1
        return _answer(_xml(0, "<LoginTime>2026-01-05 08:09:10.123</LoginTime>" + route.get("loggedIn", "")))
    if "CID_NUM" in form:
        contract = form.get("CID_NUM", "") + "-" + form.get("CID_CLEAR", "")
        password = form.get("PWD")
    else:
        contract = form.get("contractid")
        password = form.get("password")
    if contract != route.get("login", "4711") or password != route.get("password", "secret"):
        refusal = route.get("refusal") or {"code": 1, "statusMsg": "Vertrag oder Passwort falsch"}
        inner = "<StatusMsg>%s</StatusMsg>" % _escape(refusal["statusMsg"]) if "statusMsg" in refusal else ""
        return _answer(_xml(int(refusal["code"]), inner) + refusal.get("extra", ""))
    state["session"] = secrets.token_hex(8)
    inner = _options_xml(route)
    if route.get("photoTANAtOnce") and "photoTAN" in route:
        inner += "<ChallengeFotoTAN>%s</ChallengeFotoTAN>" % route["photoTAN"]
    return _answer(_xml(0, inner), cookie=state["session"])


def logout(request, state):
    state["logouts"] = state.get("logouts", 0) + 1
    state.pop("session", None)
    return _answer('<?xml version="1.0" encoding="UTF-8"?><LogoutResponse><ErrorCode>0</ErrorCode>'
                   '</LogoutResponse>')
