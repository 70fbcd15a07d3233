"""The downloads (e-documents, camt.053 statements) and the pain.001 upload of an AVALOQ e-banking server,
for the connector tests and the application run against the peer. Owner: the AVALOQ data phase and upload.
Route keys are documented here once the handlers land.
"""
