# Writes a UBS Pay data folder with python3-dbf for the converter's tests: accounts, an archive with a
# deleted record (and, with a second argument, three debit accounts the accounts table lacks), open payments
# in a DOS code page and a categories file.
import sys, os, dbf, datetime
os.chdir(sys.argv[1])
missing = len(sys.argv) > 2
pay = ('ZA C(1); TERMIN C(8); ARCHIV C(8); LASTKONTO C(30); BETRAG N(12,2); ENDKONTO C(30); ENDADDR1 C(30); '
       'ENDADDR2 C(30); ENDADDR3 C(30); ENDPLZ C(10); ENDORT C(30); BANKKONTO C(12); BANKSWIFT C(11); '
       'BANKADDR1 C(30); ANBC C(6); GRUND C(40); AUSLAND C(1); SWIFT C(1); WAEHRUNG C(3); INSTRUKT C(40); '
       'BUCHUNG C(20); REFNUM C(27); KATEGORIE C(10)')
t = dbf.Table('eplast.dbf', 'KONTO C(34); BC C(6); BEZEICHNER C(30); ADRESSE1 C(30); PLZ C(6); ORT C(20); WAEHRUNG C(3)',
              dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('CH81 0023 5235 8025 1234 5', '00235', 'Salär', 'Anna Muster', '8001', 'Zürich', 'CHF'))
t.append(('12-345-6', '', 'Post', 'Anna Muster', '', '', 'CHF'))
t.close()
rows = [
 # ZA, TERMIN, ARCHIV, LASTKONTO, BETRAG, ENDKONTO, ENDADDR1, ..., KATEGORIE
 ('R', '20240503', '20240503', '12-345-6', 100.10, '80-2-5', 'Müller AG', 'Weg 1', '', '3000', 'Bern', '', '', '', '', 'Rechnung 7', 'F', 'F', 'CHF', '', 'Büro', '', 'C1'),
 ('B', '20240501', '20240502', '80-2-5', 0.05, '01-1-1', 'Bäckerei', '', '', '8000', 'Zürich', '30-1-1', '', 'Bank', '', '', 'F', 'F', 'CHF', '', '', '000000000000000000000000016', 'C2'),
 ('U', '20240501', '20240501', '12-345-6', 2500.00, 'DE89370400440532013000', '', 'Str 1', 'Berlin', '', 'DE', '', 'COBADEFFXXX', '', '', '', 'T', 'T', 'EUR', 'Urgent', '', '', ''),
 ('X', '20240501', '20240501', '12-345-6', 9.99, '', 'Skip', '', '', '', '', '', '', '', '', '', 'F', 'F', 'CHF', '', '', '', ''),
 ('R', '20240501', '20240501', '12-345-6', 77.77, '', 'Gelöscht', '', '', '', '', '', '', '', '', '', 'F', 'F', 'CHF', '', '', '', ''),
]
if missing:
    rows.append(('R', '20240601', '20240601', '99-999-9', 1.00, '', 'A', '', '', '', '', '', '', '', '', '', 'F', 'F', 'CHF', '', '', '', ''))
    rows.append(('R', '20240601', '20240601', '11-111-1', 2.00, '', 'B', '', '', '', '', '', '', '', '', '', 'F', 'F', 'CHF', '', '', '', ''))
    rows.append(('G', '20240602', '20240602', '55-555-5', 3.00, '', 'C', '', '', '', '', '', '', '', '', '', 'F', 'F', 'CHF', '', '', '', ''))
t = dbf.Table('eparchiv.dbf', pay, dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
for r in rows: t.append(r)
dbf.delete(t[4])
t.close()
t = dbf.Table('epopen.dbf', pay, dbf_type='db3', codepage='cp850')
t.open(dbf.READ_WRITE)
t.append(('R', '20241201', '', '12-345-6', 1234567.89, '80-2-5', 'Zürcher Söhne', '', '', '', '', '', '', '', '', '', 'F', 'F', 'CHF', '', '', '', 'C1'))
t.append(('G', '20241202', '', '12-345-6', 0.01, '80-2-5', '', '', '', '', '', '', '', '', '', '', 'F', 'F', 'CHF', '', '', '', ''))
t.close()
open('categories.xml', 'w').write('<CATEGORIES><CATEGORY ID="C1" NAME="Lieferanten"><CATEGORY ID="C2" NAME="Essen"/></CATEGORY>'
                                  '<CATEGORY ID="x&quot;]|//*[&quot;" NAME="Trap"/></CATEGORIES>')
