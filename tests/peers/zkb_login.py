"""The login of the ZKB SOAP service for zkb_common.service (see there for the route and its shared settings:
withhold, delay, truncate, fault, failure, empty, status, garbage apply to these actions as to any).

    logon1Tan                     a new session id (kept last in the state's "sessions") with the devices
    auswaehlenLegitimationsmittel the chosen device must be one of the devices; the hint, and for a
                                  PHOTOTAN device the image in legitimationInfo/imageBase64
    logon2Tan                     checks the code when the route gives "tan"; a new session id
    aendernInitialPasswort        takes the new password; a new session id
    anfordernMtanNeuversandLogon  an empty answer (a new SMS is on its way)
    logout                        counts in the state's "loggedOut" and ends the session

Settings, as keys of the route (all optional):
    vertragnummer, passwort   the accepted login and password; a mismatch is the failure code 10 "Login
                              fehlgeschlagen" (not checked when absent)
    devices                   the devices: a list of [id, bezeichnung, art] ([["LM1", "Handy", "MTAN"]]);
                              an entry of two items has no art element
    art                       verfuegbareLegitimationArt (the art of the first device, else "MTAN")
    tanPosition, letzterTan   aktuelleTanPosition and letzterTan (absent when not given)
    aktivierbare              the text of aktivierbareLegitimationsmittelVorhanden ("false")
    hinweis                   the logonHinweis of the logon1Tan answer (none)
    choiceHinweis             the logonHinweis of the device choice's answer (none)
    photoTanFile              a PNG file whose Base64 is the photoTAN image, cut into lines of 76
    photoTanBase64            the image's Base64 text as it stands (wins over photoTanFile; "" for an
                              empty element); without either a PHOTOTAN choice has no legitimationInfo
    tan                       the accepted code of logon2Tan; another is the failure 20 "TAN falsch"
    passwortaenderung         logon2Tan demands a new password (false)
    passwortaenderungAgain    how many aendernInitialPasswort answers demand yet another one (0)
    sessionInBody             false: the logon answers carry no sessionId (true)
The state also holds "chosen" (the [id, art] of every choice), "newPasswords" (their count) and "loggedOut".
"""

import base64
import secrets
import threading

import zkb_common

_LOCK = threading.Lock()


def _new_session(state):
    session = "S-" + secrets.token_hex(8)
    with _LOCK:
        state.setdefault("sessions", []).append(session)
    return session


def _devices(route):
    return route.get("devices", [["LM1", "Handy", "MTAN"]])


def _device_fields(device):
    fields = [("id", device[0]), ("bezeichnung", device[1])]
    if len(device) > 2:
        fields.append(("art", device[2]))
    return ("legitimationsmittel", fields)


def _session_fields(route, state):
    session = _new_session(state)
    return [("sessionId", session)] if route.get("sessionInBody", True) else []


def logon1_tan(request, state, call):
    route = request["route"]
    values = call["values"]
    for key in ("vertragnummer", "passwort"):
        if key in route and values.get(key) != route[key]:
            return zkb_common.failure(call["action"], 10, "Login fehlgeschlagen")
    devices = _devices(route)
    kind = route.get("art", devices[0][2] if devices and len(devices[0]) > 2 else "MTAN")
    fields = _session_fields(route, state) + [("verfuegbareLegitimationArt", kind)]
    if "tanPosition" in route:
        fields.append(("aktuelleTanPosition", str(route["tanPosition"])))
    if "letzterTan" in route:
        fields.append(("letzterTan", route["letzterTan"]))
    fields += [_device_fields(device) for device in devices]
    fields.append(("aktivierbareLegitimationsmittelVorhanden", route.get("aktivierbare", "false")))
    if "hinweis" in route:
        fields.append(("logonHinweis", route["hinweis"]))
    return zkb_common.answer(call["action"], fields)


def _photo_tan_base64(route):
    if "photoTanBase64" in route:
        return route["photoTanBase64"]
    if "photoTanFile" in route:
        with open(route["photoTanFile"], "rb") as image:
            text = base64.b64encode(image.read()).decode("ascii")
        return "\n".join(text[at:at + 76] for at in range(0, len(text), 76))
    return None


def auswaehlen_legitimationsmittel(request, state, call):
    route = request["route"]
    if not zkb_common.session_ok(call, state):
        return zkb_common.no_session(call)
    chosen = [call["values"].get("legitimationsmittelId", ""), call["values"].get("legitimationsmittelArt", "")]
    with _LOCK:
        state.setdefault("chosen", []).append(chosen)
    known = [[device[0], device[2] if len(device) > 2 else ""] for device in _devices(route)]
    if chosen not in known:
        return zkb_common.failure(call["action"], 30, "Unbekanntes Legitimationsmittel")
    fields = []
    if "choiceHinweis" in route:
        fields.append(("logonHinweis", route["choiceHinweis"]))
    image = _photo_tan_base64(route)
    if chosen[1] == "PHOTOTAN" and image is not None:
        fields.append(("legitimationInfo", [("imageBase64", image)]))
    return zkb_common.answer(call["action"], fields)


def logon2_tan(request, state, call):
    route = request["route"]
    if not zkb_common.session_ok(call, state):
        return zkb_common.no_session(call)
    if "tan" in route and call["values"].get("tan") != route["tan"]:
        return zkb_common.failure(call["action"], 20, "TAN falsch")
    demanded = "true" if route.get("passwortaenderung") else "false"
    return zkb_common.answer(call["action"],
                             _session_fields(route, state) + [("passwortaenderungNotwendig", demanded)])


def aendern_initial_passwort(request, state, call):
    route = request["route"]
    if not zkb_common.session_ok(call, state):
        return zkb_common.no_session(call)
    with _LOCK:
        state["newPasswords"] = state.get("newPasswords", 0) + 1
        again = state["newPasswords"] <= int(route.get("passwortaenderungAgain", 0))
    return zkb_common.answer(call["action"], _session_fields(route, state) +
                             [("passwortaenderungNotwendig", "true" if again else "false")])


def anfordern_mtan_neuversand_logon(request, state, call):
    if not zkb_common.session_ok(call, state):
        return zkb_common.no_session(call)
    return 200, [("Content-Type", zkb_common.CONTENT_TYPE)], b""


def logout(request, state, call):
    with _LOCK:
        state["loggedOut"] = state.get("loggedOut", 0) + 1
        state.setdefault("sessions", []).append(None)
    return zkb_common.answer(call["action"], [])


ACTIONS = {
    "logon1Tan": logon1_tan,
    "auswaehlenLegitimationsmittel": auswaehlen_legitimationsmittel,
    "logon2Tan": logon2_tan,
    "aendernInitialPasswort": aendern_initial_passwort,
    "anfordernMtanNeuversandLogon": anfordern_mtan_neuversand_logon,
    "logout": logout,
}
