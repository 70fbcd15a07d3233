"""The login of the ZKB SOAP service for zkb_common.service (see there for the route and its shared settings).

    logon1Tan    a new session id (kept last in the state's "sessions") with one device: MTAN "Handy"
                 (id "LM1"); the login and password are checked only when the route gives "vertragnummer"
                 or "passwort" (a mismatch is the failure code 10 "Login fehlgeschlagen")
    logon2Tan    accepts any code for the current session and answers a new session id
    logout       counts in the state's "loggedOut" and ends the session
"""

import secrets
import threading

import zkb_common

_LOCK = threading.Lock()


def _new_session(state):
    session = "S-" + secrets.token_hex(8)
    with _LOCK:
        state.setdefault("sessions", []).append(session)
    return session


def logon1_tan(request, state, call):
    route = request["route"]
    values = call["values"]
    for key in ("vertragnummer", "passwort"):
        if key in route and values.get(key) != route[key]:
            return zkb_common.failure(call["action"], 10, "Login fehlgeschlagen")
    session = _new_session(state)
    return zkb_common.answer(call["action"], [
        ("sessionId", session),
        ("verfuegbareLegitimationArt", "MTAN"),
        ("legitimationsmittel", [("id", "LM1"), ("bezeichnung", "Handy"), ("art", "MTAN")]),
        ("aktivierbareLegitimationsmittelVorhanden", "false"),
    ])


def logon2_tan(request, state, call):
    if not zkb_common.session_ok(call, state):
        return zkb_common.no_session(call)
    session = _new_session(state)
    return zkb_common.answer(call["action"], [("sessionId", session), ("passwortaenderungNotwendig", "false")])


def logout(request, state, call):
    with _LOCK:
        state["loggedOut"] = state.get("loggedOut", 0) + 1
        state.setdefault("sessions", []).append(None)
    return zkb_common.answer(call["action"], [])


ACTIONS = {
    "logon1Tan": logon1_tan,
    "logon2Tan": logon2_tan,
    "logout": logout,
}
