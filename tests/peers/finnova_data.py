"""The data functions of a FINNOVA e-banking server after the login, for the connector tests and the
application run against the peer (https_peer.py routes with "handler": "finnova_data:<function>").

Two owners share this module, each in its own marked block below: the downloads (e-documents and MT940
statements) and the upload (pain.001 and its verdict). Route keys are documented with each block.
"""

# --- Downloads: e-documents and statements

# --- Upload: pain.001
