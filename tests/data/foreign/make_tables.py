#!/usr/bin/python3
# Writes the small tables of other writers that tests/makedb/foreign_table_test.cpp
# reads, with Debian's python3-dbf (0.96): /usr/bin/python3 make_tables.py in this folder.
# The tests use the committed files; they do not run this.
import datetime
import dbf

MEMO = "First line of the memo.\r\nSecond line: caf\u00e9."
LONG = "Long memo " + "lorem ipsum " * 70


def fill(table, rows, deleted=()):
    table.open(dbf.READ_WRITE)
    for row in rows:
        table.append(row)
    for number in deleted:
        dbf.delete(table[number])
    table.close()


# dBASE III with a .dbt, one record marked deleted.
fill(dbf.Table('DB3.DBF', 'NAME C(12); BORN D; SCORE N(6,1); OK L; NOTES M',
               dbf_type='db3', codepage='cp437'),
     [('Ann', datetime.date(1985, 2, 16), 12.5, True, MEMO),
      ('Gone', datetime.date(2001, 1, 1), 1, False, 'deleted'),
      ('Bob', None, -3, None, LONG)],
     deleted=[1])

# Clipper 5, a character field longer than 254.
fill(dbf.Table('CLIPPER.DBF', 'NAME C(12); WIDE C(300); NOTES M',
               dbf_type='clp', codepage='cp850'),
     [('Ann', 'w' * 280 + 'end', MEMO), ('\u00c5se', 'short', '')])

# FoxPro 2 with an .fpt, text in code page 850.
fill(dbf.Table('FOXPRO.DBF', 'NAME C(12); BORN D; SCORE N(6,1); RATE F(8,3); NOTES M',
               dbf_type='fp', codepage='cp850'),
     [('Zo\u00eb', datetime.date(1999, 12, 31), 7, 1.25, MEMO),
      ('Bob', None, None, None, LONG)])

# Visual FoxPro: the types dBASE III lacks, nullable fields, code page 1252.
fill(dbf.Table('VFP.DBF',
               'NAME C(12) NULL; COUNT I; PRICE Y; RATIO B; STAMP T; BORN D; '
               'NOTES M; PICTURE G',
               dbf_type='vfp', codepage='cp1252'),
     [('Caf\u00e9 \u2019s', 42, 19.25, 0.125,
       datetime.datetime(2026, 12, 22, 13, 45, 30), datetime.date(1985, 2, 16), MEMO, None),
      (None, -7, -0.5, 1000.5, None, None, LONG, None),
      ('Gone', 1, 1, 1, None, None, 'deleted', None)],
     deleted=[2])
