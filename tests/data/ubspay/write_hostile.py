# Writes UBS Pay folders with python3-dbf for the import's tests of memo fields and damaged tables: one
# folder per memo kind (dBASE III .dbt, FoxPro and Visual FoxPro .fpt) whose open payments carry their
# reason for payment (GRUND) in a memo field, and a sound folder the tests damage byte by byte.
import sys, os, dbf
root = sys.argv[1]
pay = 'ZA C(1); TERMIN C(8); LASTKONTO C(30); BETRAG N(12,2); ENDKONTO C(30); ENDADDR1 C(30); WAEHRUNG C(3); GRUND M'
memo = 'Rechnung 2024-117 für Gärtnerei Müller\r\nZweite Zeile, ' + 'lang ' * 150 + 'Ende'
for kind in ['db3', 'fp', 'vfp']:
    folder = os.path.join(root, 'memo-' + kind)
    os.mkdir(folder)
    t = dbf.Table(os.path.join(folder, 'epopen.dbf'), pay, dbf_type=kind, codepage='cp1252')
    t.open(dbf.READ_WRITE)
    t.append(('R', '20241201', '12-345-6', 10.50, '80-2-5', 'Gärtnerei Müller', 'CHF', memo))
    t.append(('R', '20241202', '12-345-6', 20.00, '80-2-5', 'Bäckerei', 'CHF', ''))
    t.append(('R', '20241203', '12-345-6', 30.00, '80-2-5', 'Post', 'CHF', 'kurz'))
    t.close()
folder = os.path.join(root, 'sound')
os.mkdir(folder)
t = dbf.Table(os.path.join(folder, 'epopen.dbf'), 'ZA C(1); TERMIN C(8); LASTKONTO C(30); BETRAG N(12,2); ENDADDR1 C(30)',
              dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
for i in range(4):
    t.append(('R', '2024120%d' % (i + 1), '12-345-6', 10.0 * (i + 1), 'Empfänger %d' % i))
t.close()
