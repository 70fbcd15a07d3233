"""The login and logout of an AVALOQ e-banking server (JSON over HTTPS), for the connector tests and the
application run against the peer. Owner: the AVALOQ login (requests, login steps, logoff); the data phase
and upload (avaloq_data.py) import token_refusal() from here.

Routes (https_peer.py), below A = "/<contextPathAuth>/public/authentication" ("/auth/rest/..." for KBTG):
    A + "/applications/<applicationId>/access/"   POST    "avaloq_login:access"    step 1
    A + "/password/check/"                        POST    "avaloq_login:password"  the credentials
    A + "/cronto/challenge/retrieve/"             POST    "avaloq_login:cronto"    the Cronto image
    A + "/cronto/otp/check/"                      POST    "avaloq_login:otp"       the code (Cronto)
    A + "/mtan/otp/check/"                        POST    "avaloq_login:otp"       the code (SMS)
    A + "/"                                       DELETE  "avaloq_login:logout"    the logout

Settings, as keys of the routes (all optional; a test gives every route the same settings):
    firstStep       the "nextAuthStep" of step 1's NOT_AUTHORIZED answer ("PASSWORD_REQUIRED")
    username, password
                    the credentials accepted ("4711", "secret"); the body must be a JSON object with
                    exactly these two keys, written in sorted order, else 400
    again           how many times the credentials are answered with PASSWORD_REQUIRED before the next step (0)
    secondStep      the "nextAuthStep" after accepted credentials ("CRONTO_OTP_REQUIRED")
    image           the Base64 text sent as "challengeImage" (absent: the key is left out)
    otp             the code accepted ("123456"); a wrong one gets 401 with CRONTO_OTP_WRONG or
                    MTAN_OTP_WRONG, by the path
    answers         an object: step name ("access", "password", "cronto", "otp", "logout") -> the answer
                    that replaces the scripted one: {"status": n, "json": value} or {"status": n, "text": "..."}
Cookies: step 1 sets "SESSION" and "XSRF-TOKEN" (random); an accepted code sets a new "XSRF-TOKEN", as the
platform renews it at login. Steps 3 to 7 without the session cookie get 401 with AUTHENTICATION_FAILED.
The logout (and every data request, through token_refusal) is refused with 403 unless its "X-XSRF-TOKEN"
header equals the "XSRF-TOKEN" cookie it carries and the token this peer set last.

State: "logins" (accepted codes), "logouts" (accepted logouts), "refusedTokens" (requests refused for
their token), "credentials" (the raw credential bodies received), "xsrf" (the current token).
"""

import http.cookies
import json
import secrets

_TIMESTAMP = "2026-12-17T10:00:00.000+01:00"


def _json(status, value, cookies=None):
    headers = [("Content-Type", "application/json;charset=UTF-8")]
    jar = http.cookies.SimpleCookie()
    for name, value_ in (cookies or {}).items():
        jar[name] = value_
        jar[name]["path"] = "/"
        jar[name]["secure"] = True
    headers += [("Set-Cookie", morsel.OutputString()) for morsel in jar.values()]
    return status, headers, json.dumps(value)


def _error(status, code, error_id="e-1"):
    return _json(status, {"errors": [{"code": code, "id": error_id, "status": status}]})


def _scripted(request, step, cookies=None):
    answer = (request["route"].get("answers") or {}).get(step)
    if answer is None:
        return None
    status, headers, body = _json(int(answer.get("status", 200)), answer.get("json"), cookies)
    if "text" in answer:
        headers[0] = ("Content-Type", "text/plain; charset=utf-8")
        body = answer["text"]
    return status, headers, body


def _session_ok(request, state):
    session = state.get("session")
    return session is not None and request["cookies"].get("SESSION") == session


def token_refusal(request, state):
    """None when the request carries the current XSRF token both as its cookie and in its header; else
    the 403 answer, counted in state["refusedTokens"]."""
    header = request["headers"].get("x-xsrf-token")
    cookie = request["cookies"].get("XSRF-TOKEN")
    if header is not None and header == cookie and cookie == state.get("xsrf"):
        return None
    state["refusedTokens"] = state.get("refusedTokens", 0) + 1
    return _error(403, "XSRF_TOKEN_INVALID")


def access(request, state):
    state["session"] = secrets.token_hex(8)
    state["xsrf"] = secrets.token_hex(12)
    cookies = {"SESSION": state["session"], "XSRF-TOKEN": state["xsrf"]}
    scripted = _scripted(request, "access", cookies)
    if scripted is not None:
        return scripted
    step = request["route"].get("firstStep", "PASSWORD_REQUIRED")
    return _json(401, {"errors": [{"code": "NOT_AUTHORIZED", "id": "a-1", "status": 401}],
                       "meta": {"type": "AUTHENTICATION", "timestamp": _TIMESTAMP, "nextAuthStep": step}},
                 cookies)


def password(request, state):
    route = request["route"]
    state.setdefault("credentials", []).append(request["body"].decode("utf-8", "replace"))
    if not _session_ok(request, state):
        return _error(401, "AUTHENTICATION_FAILED")
    scripted = _scripted(request, "password")
    if scripted is not None:
        return scripted
    try:
        sent = json.loads(request["body"].decode("utf-8"))
    except ValueError:
        return _error(400, "BAD_REQUEST")
    if not isinstance(sent, dict) or list(sent) != ["password", "username"]:
        return _error(400, "BAD_REQUEST")
    if sent["username"] != route.get("username", "4711") or sent["password"] != route.get("password", "secret"):
        return _error(401, "USERNAME_PASSWORD_WRONG")
    asked = state.get("passwordAsked", 0)
    if asked < int(route.get("again", 0)):
        state["passwordAsked"] = asked + 1
        return _json(200, {"data": {"type": "AUTHENTICATION", "attributes": {"nextAuthStep": "PASSWORD_REQUIRED"}}})
    state["step"] = route.get("secondStep", "CRONTO_OTP_REQUIRED")
    return _json(200, {"data": {"type": "AUTHENTICATION", "attributes": {"nextAuthStep": state["step"]}}})


def cronto(request, state):
    if not _session_ok(request, state):
        return _error(401, "AUTHENTICATION_FAILED")
    scripted = _scripted(request, "cronto")
    if scripted is not None:
        return scripted
    attributes = {}
    if "image" in request["route"]:
        attributes["challengeImage"] = request["route"]["image"]
    return _json(200, {"data": {"type": "CRONTO_CHALLENGE", "attributes": attributes}})


def otp(request, state):
    if not _session_ok(request, state):
        return _error(401, "AUTHENTICATION_FAILED")
    try:
        sent = json.loads(request["body"].decode("utf-8"))
    except ValueError:
        return _error(400, "BAD_REQUEST")
    if not isinstance(sent, dict) or sent.get("otp") != request["route"].get("otp", "123456"):
        return _error(401, "MTAN_OTP_WRONG" if "/mtan/" in request["path"] else "CRONTO_OTP_WRONG")
    scripted = _scripted(request, "otp")
    if scripted is not None:
        return scripted
    state["logins"] = state.get("logins", 0) + 1
    state["xsrf"] = secrets.token_hex(12)
    return _json(200, {"data": {"type": "AUTHENTICATION", "attributes": {}}}, {"XSRF-TOKEN": state["xsrf"]})


def logout(request, state):
    refusal = token_refusal(request, state)
    if refusal is not None:
        return refusal
    state["logouts"] = state.get("logouts", 0) + 1
    state.pop("session", None)
    scripted = _scripted(request, "logout")
    return scripted if scripted is not None else (204, [], b"")
