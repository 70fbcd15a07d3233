"""The login, password change, new SMS and logoff of a FINNOVA e-banking server, for the connector tests and
the application run against the peer (https_peer.py routes, method POST):

    "handler": "finnova_login:login"    on "<base path>/authen/autologin.eval"
    "handler": "finnova_login:logoff"   on "<base path>/ebanking/extInterface.file" when nothing else answers the
                                        function address; a data module answering that address hands
                                        FUNCTION=LOGOFF to logoff(request, state) and may check the session
                                        with session_ok(request, state)

Every request is a form post in Windows-1252; the fields are read here with parse_qsl(encoding="cp1252") (the
peer's own "form" is UTF-8), so a value reaches the checks exactly as typed only when the client encoded it
in that code page. Every answer is tagged text (<STATUS>I0000</STATUS>...) encoded in cp1252.

The login address answers by FUNCTION:
    GETPRELOGINTXT   the notice: STATUS noticeStatus, PRELOGINNUMBER and PRELOGINTEXT of "notice"
    LOGON_STEPONE    without PASSWORT: PWD_NEEDED 1 (unless "pwdNeeded" is false); with it (or without when
                     the password is not needed): the contract and password checked, a session cookie
                     "FINSESSION" set, then STATUS step1Status with TOKENTYPE token, STLPOS, CHALLENGE,
                     INFO_MSG; a wrong contract or password gives E0002 "Vertrag oder Passwort falsch"
    LOGON_STEPTWO    the code (SECURID) checked unless the token is SERVER_DISPLAY (then no code is wanted),
                     STATUS step2Status with SID "sid"; a wrong code gives E0003 "Code falsch"
    CHANGEPW         the new password (PASSWORT) checked against "newPassword" when given; STATUS changeStatus
                     ("" sends no STATUS)
    RESEND_SMS       STATUS I0000
A step after the first without the session cookie is answered E9997 "Sitzung ungültig".

Settings, as keys of the route (all optional):
    contract, password, code   accepted values ("4711", "secret", "123456")
    notice                     {"number": "17", "text": "..."}: the pre-login notice ("number" may be absent)
    noticeStatus               STATUS of the notice answer ("I0000")
    pwdNeeded                  false: step 1 without password already logs in (true)
    token                      TOKENTYPE sent after step 1 ("M_TAN"); "" sends none
    stlpos, challenge, infoMsg STLPOS, CHALLENGE and INFO_MSG sent with it
    step1Status, step2Status   the STATUS after a right step 1 or 2 ("I0000")
    errMsg                     ERR_MSG sent with any status but I0000 and I0001
    changeStatus               STATUS of the CHANGEPW answer ("I0000")
    sid                        SID sent with the answer of step 2 ("S1D-" and a random part)
    silentOn                   a FUNCTION answered only after "silentSeconds" (3) seconds
    newPassword                the new password CHANGEPW must carry; another is answered E0001 "Passwort
                               verstümmelt"
The state holds the session ("session") while one is open. fields(request) (the body read as the platform
reads it) and answer(values, cookie) (a tagged-text answer in cp1252) serve the data module as well.
"""

import secrets
import time
import urllib.parse


def fields(request):
    """The body's fields as the platform reads them: percent escapes in Windows-1252."""
    text = request["body"].decode("latin-1")
    return urllib.parse.parse_qsl(text, keep_blank_values=True, encoding="cp1252", errors="strict")


def session_ok(request, state):
    session = state.get("session")
    return session is not None and request["cookies"].get("FINSESSION") == session


def answer(values, cookie=None):
    """A tagged-text answer (values: a list of (tag, text)), encoded in cp1252."""
    text = "".join("<%s>%s</%s>" % (tag, value, tag) for tag, value in values)
    headers = [("Content-Type", "text/plain; charset=windows-1252")]
    if cookie:
        headers.append(("Set-Cookie", "FINSESSION=%s; Path=/; Secure; HttpOnly" % cookie))
    return 200, headers, text.encode("cp1252")


def _refusal(route, status):
    values = [("STATUS", status)]
    if status not in ("I0000", "I0001") and route.get("errMsg"):
        values.append(("ERR_MSG", route["errMsg"]))
    return values


def login(request, state):
    route = request["route"]
    form = fields(request)
    values = dict(form)
    function = values.get("FUNCTION", "")
    if route.get("silentOn") == function:
        time.sleep(float(route.get("silentSeconds", 3)))
    if function == "GETPRELOGINTXT":
        notice = route.get("notice") or {}
        out = [("STATUS", route.get("noticeStatus", "I0000"))]
        if "number" in notice:
            out.append(("PRELOGINNUMBER", notice["number"]))
        if "text" in notice:
            out.append(("PRELOGINTEXT", notice["text"]))
        return answer(out)
    if function == "LOGON_STEPONE":
        if "PASSWORT" not in values and route.get("pwdNeeded", True):
            return answer([("STATUS", "I0000"), ("PWD_NEEDED", "1")])
        if values.get("VERTRAG") != route.get("contract", "4711") or (
                route.get("pwdNeeded", True) and values.get("PASSWORT") != route.get("password", "secret")):
            return answer([("STATUS", "E0002"), ("ERR_MSG", "Vertrag oder Passwort falsch")])
        state["session"] = secrets.token_hex(8)
        out = _refusal(route, route.get("step1Status", "I0000"))
        token = route.get("token", "M_TAN")
        if token:
            out.append(("TOKENTYPE", token))
        for key, tag in (("stlpos", "STLPOS"), ("challenge", "CHALLENGE"), ("infoMsg", "INFO_MSG")):
            if key in route:
                out.append((tag, route[key]))
        return answer(out, cookie=state["session"])
    if not session_ok(request, state):
        return answer([("STATUS", "E9997"), ("ERR_MSG", "Sitzung ungültig")])
    if function == "LOGON_STEPTWO":
        if route.get("token", "M_TAN") != "SERVER_DISPLAY" and values.get("SECURID") != route.get("code", "123456"):
            return answer([("STATUS", "E0003"), ("ERR_MSG", "Code falsch")])
        out = _refusal(route, route.get("step2Status", "I0000"))
        out.append(("SID", route.get("sid", "S1D-" + secrets.token_hex(6))))
        return answer(out)
    if function == "CHANGEPW":
        if "newPassword" in route and values.get("PASSWORT") != route["newPassword"]:
            return answer([("STATUS", "E0001"), ("ERR_MSG", "Passwort verstümmelt")])
        status = route.get("changeStatus", "I0000")
        return answer(_refusal(route, status) if status else [("ERR_MSG", route.get("errMsg", ""))])
    if function == "RESEND_SMS":
        return answer([("STATUS", "I0000")])
    return answer([("STATUS", "E0000"), ("ERR_MSG", "Unbekannte Funktion")])


def logoff(request, state):
    state.pop("session", None)
    return answer([("STATUS", "I0000")])
