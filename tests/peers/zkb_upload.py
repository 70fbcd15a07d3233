"""The payments upload of the ZKB SOAP service for zkb_common.service (see there for the route, the request
checks and the shared settings: withhold, delay, truncate, fault, failure, empty, status, garbage). A test
names the modules it wants, ["zkb_login", "zkb_upload"], so that this module answers getAuftragId.

    getAuftragId          a new order number "U1", "U2", ... for the current session; with the route's
                          "noAuftragId" true the answer holds no auftragId element
    uploadZahlungen       the request read as the bank reads it: the session, the order number the bank
                          handed out last, a plain file name, `datei` as Base64 (standard alphabet, no line
                          breaks) of gzip data (read with the gzip module) that is a pain.001 document; the
                          three fixed settings "JA_DATEI", "FILEINSTRUKTION", "ALLE_MIT_DETAILS". A request
                          that differs is answered with the failure code 20 and the reason. The decoded file
                          is kept in the state's "uploads" and, when the route names "saveTo", written there.
    bestaetigeZahlungen   the session and the transaktionId of the last upload; the code is kept in the
                          state's "codes"; an empty body (accepted), or with "confirm": "refused" the
                          failure code 30 "TAN ungültig"
    getZahlungsdateiInfo  the session and the order number of the last upload; a zahlungsdateiInfo holding
                          one dateiStatus element per entry of the route's "dateiStatus" (a text or a list;
                          "AKZEPTIERT" by default; an empty list writes none)

What the upload answer says comes from the route's "upload" key:
    "accepted"   (default) file AKZEPTIERT, one group VERARBEITET with every payment of the file
    "refused"    file ABGEWIESEN with the bank's fehlermeldung
    "faulty"     file EINGELIEFERT with one group FEHLERHAFT and one faulty payment, whose beneficiary and
                 error texts hold markup and "&" (they must reach the user as plain text)
    "noStatus"   an answer without zahlungsdateiInfo
    "confirm"    file AKZEPTIERT demanding a confirmation with a device of the route's "device" kind
                 ("MTAN" by default; "PHOTOTAN" sends the PNG file named by the route's "image" as
                 imageBase64; any other kind is sent as it stands), transaktionId "T-<order number>"
"""

import base64
import binascii
import gzip
import re
import threading
import xml.etree.ElementTree as ET

import zkb_common

_LOCK = threading.Lock()
FIXED = {"doppeleinlieferungskontrolleArt": "JA_DATEI", "belastungsanzeigeArt": "FILEINSTRUKTION",
         "detaillierungGrad": "ALLE_MIT_DETAILS"}


class Refused(Exception):
    """An upload the bank does not take."""


def _last(state, key):
    with _LOCK:
        return state.get(key)


def get_auftrag_id(request, state, call):
    if not zkb_common.session_ok(call, state):
        return zkb_common.no_session(call)
    if request["route"].get("noAuftragId"):
        return zkb_common.answer(call["action"], [])
    with _LOCK:
        state["uploadAuftragIds"] = state.get("uploadAuftragIds", 0) + 1
        number = "U%d" % state["uploadAuftragIds"]
        state["lastAuftragId"] = number
    return zkb_common.answer(call["action"], [("auftragId", number)])


def _read_file(values, state):
    if values.get("auftragId") != _last(state, "lastAuftragId"):
        raise Refused("auftragId %r was not handed out" % values.get("auftragId"))
    for key, wanted in FIXED.items():
        if values.get(key) != wanted:
            raise Refused("%s %r" % (key, values.get(key)))
    name = values.get("dateiname", "")
    if not name or "/" in name or "\\" in name:
        raise Refused("the file name %r is no plain name" % name)
    packed = values.get("datei", "")
    if not packed or "\n" in packed or "\r" in packed:
        raise Refused("datei is empty or holds line breaks")
    try:
        content = gzip.decompress(base64.b64decode(packed.encode("ascii"), validate=True))
    except (binascii.Error, OSError, EOFError, UnicodeEncodeError, ValueError) as error:
        raise Refused("datei is no Base64 gzip data: %s" % error)
    try:
        root = ET.fromstring(content)
    except ET.ParseError as error:
        raise Refused("the file is no XML: %s" % error)
    if not (root.tag.startswith("{") and root.tag.endswith("}Document") and "pain.001.001.03" in root.tag):
        raise Refused("the file's root is %s" % root.tag)
    return name, content


def _payments(content):
    return len(re.findall(rb"<CdtTrfTxInf>", content))


def _total(content):
    return sum(float(amount) for amount in re.findall(rb"<InstdAmt[^>]*>([0-9.]+)</InstdAmt>", content))


def _device(route):
    kind = route.get("device", "MTAN")
    fields = [("Legitimationsmittel", [("id", "LM-C"), ("bezeichnung", route.get("deviceName", "Gerät 1")),
                                       ("art", kind)])]
    image = None
    if kind == "PHOTOTAN" and route.get("image"):
        with open(route["image"], "rb") as png:
            image = base64.b64encode(png.read()).decode("ascii")
    return fields, image


def upload_zahlungen(request, state, call):
    if not zkb_common.session_ok(call, state):
        return zkb_common.no_session(call)
    route = request["route"]
    try:
        name, content = _read_file(call["values"], state)
    except Refused as problem:
        return zkb_common.failure(call["action"], 20, str(problem))
    with _LOCK:
        state.setdefault("uploads", []).append(content)
    if route.get("saveTo"):
        with open(route["saveTo"], "wb") as saved:
            saved.write(content)
    verdict = route.get("upload", "accepted")
    if verdict == "noStatus":
        return zkb_common.answer(call["action"], [("dateiId", "D1")])
    count, total = _payments(content), "%.2f" % _total(content)
    info = [("dateiId", "D1"), ("einlieferdatum", "2026-12-17"), ("dateiname", name),
            ("totalbetrag", total), ("anzahlZahlungen", count)]
    if verdict == "refused":
        info[1:1] = [("dateiStatus", "ABGEWIESEN")]
        info.append(("fehlermeldung", [("code", 412), ("inhalt", "Datei <i>doppelt</i> eingeliefert")]))
    elif verdict == "faulty":
        info[1:1] = [("dateiStatus", "EINGELIEFERT")]
        info.append(("zahlungsgruppen", [("anzahlZahlungen", 1), ("zahlungStatus", "FEHLERHAFT"),
                                         ("totalbetrag", total), ("waehrungCode", "CHF")]))
        info.append(("zahlungen", [("zahlungStatus", "FEHLERHAFT"), ("zahlungId", 7), ("sequenzId", 1),
                                   ("referenznummer", "R-7"), ("beguenstigter1", "<b>M\u00fcller</b> & Co"),
                                   ("betrag", total), ("waehrungCode", "CHF"),
                                   ("fehler", [("code", 301), ("inhalt", "IBAN <ung\u00fcltig> & gesperrt")])]))
    else:
        info[1:1] = [("dateiStatus", "AKZEPTIERT")]
        info.append(("zahlungsgruppen", [("anzahlZahlungen", count), ("zahlungStatus", "VERARBEITET"),
                                         ("totalbetrag", total), ("waehrungCode", "CHF")]))
        if verdict == "confirm":
            device, image = _device(route)
            info.append(("bestaetigungNotwendig", device))
            info.append(("transaktionId", "T-" + call["values"]["auftragId"]))
            if image is not None:
                info.append(("imageBase64", image))
    with _LOCK:
        state["lastTransaktionId"] = "T-" + call["values"]["auftragId"]
    return zkb_common.answer(call["action"], [("zahlungsdateiInfo", info)])


def bestaetige_zahlungen(request, state, call):
    if not zkb_common.session_ok(call, state):
        return zkb_common.no_session(call)
    values = call["values"]
    if values.get("transaktionId") != _last(state, "lastTransaktionId"):
        return zkb_common.failure(call["action"], 31, "Unbekannte Transaktion %s" % values.get("transaktionId"))
    with _LOCK:
        state.setdefault("codes", []).append(values.get("tan"))
    if request["route"].get("confirm") == "refused":
        return zkb_common.failure(call["action"], 30, "TAN ungültig")
    return 200, [("Content-Type", zkb_common.CONTENT_TYPE)], b""


def get_zahlungsdatei_info(request, state, call):
    if not zkb_common.session_ok(call, state):
        return zkb_common.no_session(call)
    if call["values"].get("auftragId") != _last(state, "lastAuftragId"):
        return zkb_common.failure(call["action"], 32, "Unbekannter Auftrag %s" % call["values"].get("auftragId"))
    statuses = request["route"].get("dateiStatus", "AKZEPTIERT")
    if isinstance(statuses, str):
        statuses = [statuses]
    info = [("dateiId", "D1")] + [("dateiStatus", status) for status in statuses]
    return zkb_common.answer(call["action"], [("zahlungsdateiInfo", info)])


ACTIONS = {
    "getAuftragId": get_auftrag_id,
    "uploadZahlungen": upload_zahlungen,
    "bestaetigeZahlungen": bestaetige_zahlungen,
    "getZahlungsdateiInfo": get_zahlungsdatei_info,
}
