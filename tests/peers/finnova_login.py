"""The login of a FINNOVA e-banking server, for the connector tests and the application run against the
peer (https_peer.py routes with "handler": "finnova_login:<function>").

Owner: the FINNOVA login (request frame, pre-login notice, login steps, second factors, change of password,
new SMS, logoff). Route keys are documented here with the handlers.
"""
