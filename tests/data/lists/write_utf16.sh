#!/bin/sh
# Writes the UTF-16 payment lists the list imports must read: a semicolon list and a tab list, each three
# payments with letters past ASCII, converted by iconv from UTF-8 into UTF-16 of both byte orders, with a
# byte-order mark (iconv writes the U+FEFF the UTF-8 text starts with) and without one.
# Run from this folder: sh write_utf16.sh
set -eu
bom=$(printf '\357\273\277')
semicolon='Nr;Typ;Datum;Betrag;Währung;Begünstigter;Konto;x;PC Bank;Bank;Memo;Mitteilung;Referenz;y;Land\r\n'
semicolon="$semicolon;;;5.00;CHF;Müller AG, 8000 Zürich;25-9876-7;;;;;;;;\r\n"
semicolon="$semicolon;;;7.50;CHF;Bäckerei Frêne, Rue du Lac 1, 2000 Neuchâtel;25-9876-7;;;;;;;;\r\n"
semicolon="$semicolon;;;12.00;CHF;Öko Strom GmbH, 3000 Bern;25-9876-7;;;;;;;;\r\n"
tab='Müller AG\t\t\t8000\tZürich\t25-9876-7\t\t\t5.00\t01.03.2025\t\t\t\t\t\t\t\t\n'
tab="${tab}Bäckerei Frêne\t\t\t2000\tNeuchâtel\t25-9876-7\t\t\t7.50\t01.03.2025\t\t\t\t\t\t\t\t\n"
tab="${tab}Öko Strom GmbH\t\t\t3000\tBern\t25-9876-7\t\t\t12.00\t01.03.2025\t\t\t\t\t\t\t\t\n"
printf "$bom$semicolon" | iconv -f UTF-8 -t UTF-16LE > semicolon-utf16le-bom.csv
printf "$semicolon" | iconv -f UTF-8 -t UTF-16LE > semicolon-utf16le.csv
printf "$bom$semicolon" | iconv -f UTF-8 -t UTF-16BE > semicolon-utf16be-bom.csv
printf "$semicolon" | iconv -f UTF-8 -t UTF-16BE > semicolon-utf16be.csv
printf "$bom$tab" | iconv -f UTF-8 -t UTF-16LE > tab-utf16le-bom.ovzvvpcc
printf "$tab" | iconv -f UTF-8 -t UTF-16BE > tab-utf16be.ovzvvpcc
