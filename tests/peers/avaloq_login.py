"""The login and logout of an AVALOQ e-banking server, for the connector tests and the application run
against the peer. Owner: the AVALOQ login (requests, login steps, logoff). Route keys are documented here
once the handlers land.
"""
