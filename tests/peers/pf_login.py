"""The login, confirmation polling and session end of a PostFinance e-banking server, for the connector tests
and the application run against the peer (https_peer.py routes, method POST, under "/ap/ba/ef/fsw/"):

    "handler": "pf_login:login_a"   on ".../onl_kdl_sess.sw_login_a"    first login step
    "handler": "pf_login:login_b"   on ".../onl_kdl_sess.sw_login_b"    confirmation polls and second step
    "handler": "pf_login:logoff"    on ".../onl_kdl_sess.sw_sess_exit"  end of session

Every request is a form post in Windows-1252: the fields are read with parse_qs(encoding="cp1252"), so a
value reaches the checks as typed only when the client encoded it in that code page. The password alone
travels as its UTF-8 bytes, percent-escaped (what the bank has always received): p_passw is read as UTF-8.
Every answer is the bank's text format, one value per block:

    BEGIN_ERROR_NUMB
    0
    END_ERROR_NUMB

Settings, as keys of the route (all optional):
  login_a:
    contract, userid, password   accepted values ("4711", "anna", "secret"); others give 120 "Vertrag,
                                 Benutzer oder Passwort falsch"
    errorNumb                    ERROR_NUMB of a right first step ("0"); null sends no ERROR_NUMB
    errorMsg                     ERROR_MSG sent with it (none)
    tempId                       SESS_TEMP_ID ("T" and a random part); "" sends none
    challenge, lastLogin         CHALLENGE and LAST_LOGIN ("123456" and none) for the challenge method
    cookies                      Set-Cookie values sent with the answer
  login_b, second step (the form holds p_passcode):
    passcode                     the accepted answer to the challenge ("654321"); another gives 130 "Code
                                 falsch"
    loginErrorNumb, loginErrorMsg ERROR_NUMB and ERROR_MSG of a right second step ("0", none; null sends no
                                 ERROR_NUMB); a right one with "0" carries SESS_ID unless "noSessionId" is true
  login_b, polls (the form holds only p_sess_temp_id), counted from 1 per first step:
    sessionAfter                 the poll that carries SESS_ID (none: the user never confirms)
    fidoFrom                     the first poll whose answer carries FIDO_KEY "fidoKey" ("K-4711"); every later
                                 one carries it too
    pollErrorOn, pollErrorNumb, pollErrorMsg  that poll is answered with the error ("77", "Abgelehnt")
    pollDelay                    seconds each poll answer waits (0)
    silentFrom                   polls from this one on are answered only after "silentSeconds" (20)
  sid                            SESS_ID given ("S" and a random part)
A poll or second step with a SESS_TEMP_ID that no first step gave is answered 99 "Sitzung unbekannt".
The state holds "temp" (the last SESS_TEMP_ID), "polls" (polls since it) and "sessions" (open SESS_IDs);
logoff() closes the session it names.
"""

import secrets
import threading
import time
import urllib.parse

_LOCK = threading.Lock()


def fields(request):
    """The body's fields as the bank reads them: percent escapes in Windows-1252, the last of a name wins."""
    text = request["body"].decode("latin-1")
    parsed = urllib.parse.parse_qs(text, keep_blank_values=True, encoding="cp1252", errors="strict")
    return {name: values[-1] for name, values in parsed.items()}


def password_of(request):
    """p_passw as the bank reads it: its escapes are the password's UTF-8 bytes."""
    for pair in request["body"].split(b"&"):
        name, _, value = pair.partition(b"=")
        if name == b"p_passw":
            return urllib.parse.unquote_to_bytes(value.replace(b"+", b" ")).decode("utf-8")
    return None


def answer(values, cookies=()):
    """The bank's text answer (values: a list of (tag, text)), UTF-8."""
    text = "".join("BEGIN_%s\n%s\nEND_%s\n" % (tag, value, tag) for tag, value in values)
    headers = [("Content-Type", "text/plain; charset=utf-8")]
    headers += [("Set-Cookie", cookie) for cookie in cookies]
    return 200, headers, text.encode("utf-8")


def _error(number, message):
    return answer([("ERROR_NUMB", number), ("ERROR_MSG", message)])


def login_a(request, state):
    route = request["route"]
    values = fields(request)
    if (values.get("p_etn_nr") != route.get("contract", "4711")
            or values.get("p_userid") != route.get("userid", "anna")
            or password_of(request) != route.get("password", "secret")):
        return _error("120", "Vertrag, Benutzer oder Passwort falsch")
    temp = route.get("tempId", "T" + secrets.token_hex(6))
    with _LOCK:
        state["temp"] = temp
        state["polls"] = 0
        state["method"] = values.get("p_log_ver")
    out = []
    if route.get("errorNumb", "0") is not None:
        out.append(("ERROR_NUMB", route.get("errorNumb", "0")))
    if "errorMsg" in route:
        out.append(("ERROR_MSG", route["errorMsg"]))
    if temp:
        out.append(("SESS_TEMP_ID", temp))
    if values.get("p_log_ver") == "PFID":
        out.append(("CHALLENGE", route.get("challenge", "123456")))
        if "lastLogin" in route:
            out.append(("LAST_LOGIN", route["lastLogin"]))
    return answer(out, route.get("cookies", ()))


def _open_session(route, state):
    sid = route.get("sid", "S" + secrets.token_hex(8))
    with _LOCK:
        state.setdefault("sessions", set()).add(sid)
    return sid


def login_b(request, state):
    route = request["route"]
    values = fields(request)
    with _LOCK:
        known = values.get("p_sess_temp_id") == state.get("temp") and state.get("temp")
    if not known:
        return _error("99", "Sitzung unbekannt")
    if "p_passcode" in values:
        if values["p_passcode"] != route.get("passcode", "654321"):
            return _error("130", "Code falsch")
        number = route.get("loginErrorNumb", "0")
        out = [("ERROR_NUMB", number)] if number is not None else []
        if "loginErrorMsg" in route:
            out.append(("ERROR_MSG", route["loginErrorMsg"]))
        if number == "0" and not route.get("noSessionId"):
            out.append(("SESS_ID", _open_session(route, state)))
        return answer(out)
    with _LOCK:
        state["polls"] = state.get("polls", 0) + 1
        poll = state["polls"]
    silent_from = route.get("silentFrom")
    if silent_from is not None and poll >= silent_from:
        time.sleep(float(route.get("silentSeconds", 20)))
    elif route.get("pollDelay"):
        time.sleep(float(route["pollDelay"]))
    if route.get("pollErrorOn") == poll:
        return _error(route.get("pollErrorNumb", "77"), route.get("pollErrorMsg", "Abgelehnt"))
    out = [("ERROR_NUMB", "0")]
    if route.get("fidoFrom") is not None and poll >= route["fidoFrom"]:
        out.append(("FIDO_KEY", route.get("fidoKey", "K-4711")))
    if route.get("sessionAfter") is not None and poll >= route["sessionAfter"]:
        out.append(("SESS_ID", _open_session(route, state)))
    return answer(out)


def logoff(request, state):
    sid = fields(request).get("p_sess_id")
    with _LOCK:
        state.setdefault("sessions", set()).discard(sid)
    return answer([("ERROR_NUMB", "0"), ("SESS_EXIT", "OK")])
