#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.

Run from anywhere: fuzz/make_corpus.py [path of tarnwell-makedb]. The seeds
are small valid files of each kind, in the input layout of the target (see
the comment at the top of each fuzz/<target>.cpp); the dBASE seeds are made
with the project's own tarnwell-makedb.
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
CORPUS = os.path.join(HERE, "corpus")


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def lines(items, end=b"\r\n"):
    return b"".join(item + end for item in items)


def record(size, fields, fill=b" "):
    data = bytearray(fill * size)
    for offset, value in fields:
        data[offset:offset + len(value)] = value
    return bytes(data)


CONFIG = [b"Sue", b"Sysop", b"DORINFO1.DEF", b"COM1", b"The Test Board",
          b"ELEMENTS.DEF", b"TITLE.TXT", b"2", b"MENU.SCR", b"LAYOUT.LAY", b"5",
          b"30", b"0"]

DORINFO = [b"THE TEST BOARD", b"SUE", b"SYSOP", b"COM1", b"2400 BAUD,N,8,1", b"0",
           b"JOHN", b"SMITH", b"Springfield", b"2", b"100", b"60"]


def callinfo():
    items = [b"John Smith", b"2", b"Springfield", b"100", b"60", b"COLOR", b"secret",
             b"1", b"55", b"12:00", b"12:00", b"12:00", b"32768", b"0", b"0", b"0",
             b"0", b"0", b"0", b"555-1234", b"12/21/93", b"12:00", b"NO", b"0", b"0",
             b"0", b"8", b"2400", b"0", b"0", b"2400"]
    assert len(items) == 31
    return items


def seeds_text():
    write("tarnwell_def", "crlf", lines(CONFIG))
    write("tarnwell_def", "lf", lines(CONFIG, b"\n"))
    write("tarnwell_def", "commas", b",".join(CONFIG[:7]) + b"\r\n" +
          b'"3",MENU.SCR,"LAYOUT.LAY",5\r\n0.05,10\r\n\x1a')

    write("dorinfo", "remote", b"\x00" + lines(DORINFO))
    write("dorinfo", "local-node", b"\x01" + lines(DORINFO[:3] + [b"COM0", b"0 BAUD,E,7,1"] +
                                                    DORINFO[5:], b"\n"))
    info = callinfo()
    write("callinfo", "colour", lines(info))
    seven_bit = list(info)
    seven_bit[26] = b"7"
    seven_bit[27] = b"LOCAL"
    write("callinfo", "local-7bit", lines(seven_bit, b"\n"))

    ops = bytes([0, 1, 2, 3, 1, 1, 2, 0])
    write("text_reader", "config", bytes([len(ops)]) + ops + lines(CONFIG))
    write("text_reader", "quoted", b"\x04\x01\x01\x02\x00" +
          b'"a, b" , c,\t12.5 ,x\r\nlast line\r\r\n  \n\x1atail')
    write("text_reader", "numbers", b"\x03\x02\x02\x02" + b"1,2.5e3\n-7  ,&H1F\r\n")

    write("read_line", "answers", b"\x00abc\r2;S;house\r\x08\x07x\r")
    write("read_line", "plain-long", b"\x01" + b"x" * 300 + b"\r;;\r")
    write("read_line", "fossil-8bit", b"\x06\x1b[A\x7f\x82\xff\tq\r")
    write("read_line", "silent", b"\x08ab")
    write("read_line", "chat", b"\x10Hi sysop\r\x1bback\r")
    write("read_line", "chat-silent", b"\x3d")

    for name, path in [("pcboard", b"C:\\PCB\\PCBOARD.SYS"), ("callinfo", b"CALLINFO.BBS"),
                       ("opus", b"C:\\OPUS\\LASTUSER.BBS"), ("dorinfo", b"dorinfo1.def"),
                       ("rbbs", b"C:\\RBBS\\NODES.DAT"), ("short", b"X.BBS")]:
        write("drop_file_kind", name, path)


def seeds_numbers():
    for name, text in [("speed", b" 2400"), ("exponent", b"-12.5e3"), ("hex", b"&HFFFF"),
                       ("huge", b"1D+308"), ("blanks", b"  3 . 2 5")]:
        write("numeric_value", name, text)


def seeds_upper_case_search():
    # Word length, record length - 1, field offset, field length - 1; the
    # word; the records.
    note = b"*Note of record 12 about the NEW york weather   *Note on Money and \x82t\xe9 in MONEY   "
    write("upper_case_search", "records", bytes([8, 43, 6, 35]) + b"NEW YORK" + note * 3)
    write("upper_case_search", "text", bytes([3, 0, 0, 0]) + b"K\x82T" + b"x" * 70 + b"k\x82t")


def seeds_records():
    older = record(128, [(0, b"-1"), (10, b"2400"), (14, b"JOHN SMITH"), (56, b"-1")])
    newer = record(128, [(0, b" 0"), (11, b"Y"), (18, b"19200"), (84, b"MARY JONES")])
    write("pcboard", "older", b"\x00" + older)
    write("pcboard", "newer", b"\x01" + newer)

    def node(name, speed):
        return record(128, [(0, name), (41, b"-1"), (52, b" 2"), (57, b"-1"), (59, speed)])
    write("rbbs", "node1", b"\x01" + node(b"SYSOP", b"0   ") + node(b"JOHN SMITH", b"2400"))
    write("rbbs", "node3", b"\x03" + b"".join(node(b"CALLER %d" % i, b"9600") for i in range(4)))

    def opus(name, flags, privilege, speed):
        data = bytearray(180)
        data[0:len(name)] = name
        data[138] = flags
        data[140:142] = struct.pack("<h", privilege)
        data[164:166] = struct.pack("<H", speed)
        return bytes(data)
    write("opus", "colour", b"\x01" + opus(b"John Smith", 0x20, 2, 2400))
    write("opus", "local", b"\x00" + opus(b"Sysop", 0, 10, 9600))
    write("opus", "twit", b"\x01" + opus(b"Troll", 0, -2, 1200))


def seeds_dbase(makedb):
    csv = ("NAME:C:12,BORN:D,SCORE:N:6:1,NOTES:M,OK:L\n"
           "Ann,1985-02-16,12.5,\"two\nlines\",T\n"
           "Bob,,-3,,F\n"
           "Cid,19991231,0.5,\"" + "m" * 600 + "\",\n"
           "Dee,2026-12-22,7,short note,Y\n")
    work = tempfile.mkdtemp()
    try:
        with open(os.path.join(work, "people.csv"), "w") as f:
            f.write(csv)
        subprocess.run([makedb, "--index", "NAME", "--index", "BORN", "--index", "SCORE",
                        os.path.join(work, "people.csv"), os.path.join(work, "PEOPLE.DBF")],
                       check=True, stdout=subprocess.DEVNULL)

        def read(name):
            with open(os.path.join(work, name), "rb") as f:
                return f.read()
        table, memo = read("PEOPLE.DBF"), read("PEOPLE.DBT")
        # Seek, step both ways, read the record, its fields and its memo.
        ops = (b"\x00\x01B" b"\x03\x05\x01\x05\x04\x06" b"\x01\x03\x06\x02\x02\x03"
               b"\x04\x03\x00\x05\x02\x08\x04\x07\x011")
        for index in ("NAME", "BORN", "SCORE"):
            ndx = read(index + ".NDX")
            files = struct.pack("<HHH", len(table), len(memo), len(ndx)) + table + memo + ndx
            write("dbase", index.lower(), files + ops)
        # A pass, walks both ways, the files opened again index first, a pass.
        write("dbase", "name-walk", files + b"\x09\x0a\x0b\x0c\x01\x0a\x09")
    finally:
        shutil.rmtree(work)


def seeds_blind_spots():
    for name, tail in [("node", b"3"), ("switches", b" 2 /p=14 /c=38400 /u"),
                       ("socket", b"/H=7 /RAW"), ("locked", b"1.5/C")]:
        write("command_line", name, tail)
    write("utf8_caller", "accents", b"\x00caf\xc3\xa9\r\xe2\x94\x80x\x7f\r")
    write("utf8_caller", "broken", b"\x01\xc3\r\x80\xf0\x9f\x98\x80\xed\xa0\x80\r")
    write("utf8_caller", "fossil-silent", b"\x0c\xc2\xa3 5\x08\x08ok")

    def key(kind, value):
        return bytes([kind]) + struct.pack("<I", value)
    # curses: KEY_F(1), KEY_UP, KEY_BACKSPACE, KEY_ENTER; typed: a, e acute, box line, DEL.
    write("key_decoding", "keys", key(1, 0o411) + key(1, 0o403) + key(1, 0o407) +
          key(1, 0o527) + key(0, 0x61) + key(0, 0xE9) + key(0, 0x2500) + key(0, 127) +
          key(0, 0x1F600))
    write("csv_database", "people", b"\x01NAME:C:12,BORN:D,SCORE:N:6:1,NOTES:M,OK:L\r\n"
          b"Ann,1985-02-16,12.5,\"two\nlines\",T\r\n\r\nBob,,-3,,F\r\n")
    write("csv_database", "quotes", b"\x00\xef\xbb\xbfT:C:5,N:N:3\n\"a,\"\"b\",1\n\"\xc3\xa9\",-2\n")
    write("csv_database", "numeric-index", b"\x01N:N:8:2,D:D\n3.5,20260101\n-1,\n1e3,1999-12-31\n")

    def demo(name):
        with open(os.path.join(ROOT, "examples", "demo", name), "rb") as f:
            return f.read()
    config, drop, definition = demo("TARNWELL.DEF"), demo("DORINFO1.DEF"), demo("ELEMENTS.DEF")
    write("configuration_check", "demo", struct.pack("<HHH", len(config), len(drop),
          len(definition)) + config + drop + definition + b"1")
    write("configuration_check", "empty-drop", struct.pack("<HHH", len(config), 0,
          len(definition)) + config + definition)
    # A COM port with a caller on the line, a 14th item; item 8 as a word.
    com = config.replace(b"COM0\r\n", b"COM1/F\r\n") + b"extra\r\n"
    remote = drop.replace(b"COM0\r\n0 BAUD", b"COM1\r\n2400 BAUD")
    write("configuration_check", "com-port", struct.pack("<HHH", len(com), len(remote),
          len(definition)) + com + remote + definition + b"/H=3")
    word = config.replace(b"\r\n2\r\n", b"\r\nfour\r\n", 1)
    write("configuration_check", "word-topics", struct.pack("<HHH", len(word), len(drop),
          len(definition)) + word + drop + definition)
    # Data, a negotiation, a subnegotiation with IAC IAC inside, CR LF, CR NUL.
    stream = (b"hi\xff\xfd\x01\xff\xfb\x03\xff\xfa\x18\x00x\xff\xffy\xff\xf0"
              b"a\r\nb\r\x00\xff\xff")
    write("socket_line", "negotiation", b"\x13" + stream)
    write("socket_line", "one-byte-pieces", b"\x00" + stream)
    write("socket_line", "plain", b"\x0fabc\rdef\nghi")


def seeds_foreign_table():
    """Tables of other writers from tests/data/foreign (see its README)."""
    def data(name):
        with open(os.path.join(ROOT, "tests", "data", "foreign", name), "rb") as f:
            return f.read()
    for seed, table, memo, mode in [("dbase3", "DB3.DBF", "DB3.DBT", 1),
                                    ("clipper", "CLIPPER.DBF", "CLIPPER.DBT", 1),
                                    ("foxpro", "FOXPRO.DBF", "FOXPRO.FPT", 2),
                                    ("visual-foxpro", "VFP.DBF", "VFP.FPT", 2),
                                    ("libreoffice-850", "LO_850.dbf", None, 4)]:
        table_bytes = data(table)
        write("foreign_table", seed, bytes([mode]) + struct.pack("<H", len(table_bytes)) +
              table_bytes + (data(memo) if memo else b""))


def seeds_csv_guess():
    """CSV files with plain column names, as spreadsheets and programs write them."""
    write("csv_guess", "distro-info", b"\x00version,codename,series,created,release,eol\n"
          b"1.1,Buzz,buzz,1993-08-16,1996-06-17,1997-06-05\n"
          b"12,Bookworm,bookworm,2021-08-14,2023-06-10\n"
          b"14,Forky,forky,2025-08-09\n")
    write("csv_guess", "semicolon-eu", b"\x02Name;Price;Born;Member\n"
          b"Ann;12,5;16.02.1985;T\n\"B\xc3\xb8b; Jr.\";-3;1.2.2000;false\n;;;\n")
    write("csv_guess", "tabs-us", b"\x05zip\tdate\tnote\n02134\t02/16/1985\t\"two\nlines\"\n"
          b"10001\t1/2/2000\t\xe2\x80\x9cquoted\xe2\x80\x9d\n")
    write("csv_guess", "mixed-header", b"\x08NAME:C:20,age,ratio\nAnn,30,1e5\n\xe4\xb8\xad,7,0.5\n")
    write("csv_guess", "long-line", b"\x10x,")


def seeds_text_encoding():
    """CSV files in the encodings spreadsheets save them in."""
    write("text_encoding", "windows-1252", b"\x07name;city;price\r\nJ\xfcrgen;K\xf6ln;\x80 5\r\n")
    write("text_encoding", "utf-8", b"\x03name,city\nJ\xc3\xbcrgen,K\xc3\xb6ln \xe2\x82\xac\n")
    write("text_encoding", "utf-16le", b"\x45" + "name\tcity\r\nJ\u00fcrgen\tK\u00f6ln \u20ac\r\n"
          .encode("utf-16"))
    write("text_encoding", "utf-16be", b"\x81\xfe\xff" + "name\tcity\r\nJ\u00fcrgen\t\U0001F600\r\n"
          .encode("utf-16-be"))
    write("text_encoding", "cp850", b"\xc2name,city\nM\x81ller,K\x94ln\n")


def seeds_serve():
    # tarnwell-serve's rlogin handshake and name prompt.
    write("rlogin_handshake", "xterm", b"\0ann\0Ann Lee\0xterm-256color/38400\0")
    write("rlogin_handshake", "ansi-bbs", b"\0board\0Bo Ek\0ansi-bbs/115200\0type-ahead\r")
    write("rlogin_handshake", "empty-strings", b"\0\0\0\0")
    write("rlogin_handshake", "first-not-empty", b"x\0ann\0ansi\0")
    # A balancer's PROXY protocol header, then the caller's bytes; byte 0 mod
    # 16 + 1: the most read at once. The version 2 headers are HAProxy 2.6's
    # (send-proxy-v2, proxy-v2-options crc32c,unique-id; its health check).
    v2 = b"\r\n\r\n\0\r\nQUIT\n"
    write("proxy_header", "v1-tcp4", b"\x0fPROXY TCP4 192.0.2.7 192.0.2.1 51234 23\r\nAnn\r")
    write("proxy_header", "v1-tcp6", b"\x00PROXY TCP6 2001:db8::7 2001:db8::1 51234 23\r\n\xff\xfd\x18")
    write("proxy_header", "v1-unknown", b"\x03PROXY UNKNOWN\r\n")
    write("proxy_header", "v2-haproxy-tcp4", b"\x0f" + bytes.fromhex(
        "0d0a0d0a000d0a515549540a2111003f7f0000037f000001906342720300049cb779ac0500293746303030"
        "3030333a393036335f37463030303030313a343237325f36423342414245385f30303031") + b"Ann\r")
    write("proxy_header", "v2-tcp6", b"\x07" + v2 + b"\x21\x21\x00\x24" + bytes(15) + b"\x01" +
          bytes(15) + b"\x01\xc8\x22\x00\x17")
    write("proxy_header", "v2-haproxy-check", b"\x0f" + v2 + b"\x20\x00\x00\x00")
    write("proxy_header", "v2-unix-noop", b"\x0f" + v2 + b"\x21\x31\x00\xdb" + b"/" * 216 +
          b"\x04\x00\x00")
    write("proxy_header", "http", b"\x0fGET / HTTP/1.0\r\n\r\n")
    # Byte 0 bit 0: a UTF-8 caller.
    write("name_prompt", "cr", b"\0Ann Lee\r")
    write("name_prompt", "blanks-crlf", b"\0  Ann   Lee \r\n")
    write("name_prompt", "rub-out", b"\0Anx\bn\x7f\x7fnn\r")
    write("name_prompt", "refused", b"\0\r\r\x1b[A\r")
    write("name_prompt", "cp437-letters", b"\0J\x94rg \xa5and\xa3\r")
    write("name_prompt", "utf8-letters", b"\1" + "J\u00f6rg Bj\u00f8rn\r".encode())
    write("name_prompt", "utf8-refused", b"\1" + "\u4e2d\r\u2554\rJ\u00f6rg\n".encode())
    write("name_prompt", "utf8-in-cp437", b"\0J\xc3\xb6rg \xe1\xc9x\r")
    # The terminal's answers to the cursor question, around typing.
    write("cursor_reports", "utf8", b"\x1b[3;1R\x1b[3;2R")
    write("cursor_reports", "typing-around", b"A\x1b[1;1Rn\x1b[D\x1b[1;3Rn\x1b[12")
    write("cursor_reports", "joined-around-reports", b"\x1b[2;\x1b[2;1R\x1b[3;2R1R\x1b[3;2R")
    # Byte 0 bit 7: the terminal type was asked for.
    write("telnet_filter", "terminal-type", b"\x83\xff\xfd\x01\xff\xfb\x18\xff\xfa\x18\x00XTERM\xff\xf0Ann\r")
    # door32_round_trip: byte 0 bit 0 the prompt (else rlogin), bit 1 UTF-8;
    # security, minutes, node as 16-bit words; the typing or handshake.
    def trip(choice, security, minutes, node, rest):
        return bytes([choice]) + struct.pack("<HHH", security, minutes - 1, node - 1) + rest
    write("door32_round_trip", "prompt-ascii", trip(1, 10, 60, 1, b"Ann Lee\r"))
    write("door32_round_trip", "prompt-cp437", trip(1, 32767, 1440, 999, b"J\x94rg \xa5and\xa3\r"))
    write("door32_round_trip", "prompt-utf8",
          trip(3, 0, 1, 64, "J\u00f6rg Bj\u00f8rn \u03b1\u03b2\r".encode()))
    write("door32_round_trip", "prompt-utf8-lacking", trip(3, 5, 10, 7, "Zo\u00eb \u4e2d\r".encode()))
    # Code page 437 letters whose bytes are valid UTF-8: ß Ç Ç, ß ä é.
    write("door32_round_trip", "prompt-cp437-as-utf8", trip(1, 20, 30, 2, b"\xe1\x80\x80\r"))
    write("door32_round_trip", "prompt-cp437-looks-utf8", trip(1, 20, 30, 2, b"A \xe1\x84\x82\r"))
    write("door32_round_trip", "rlogin-ascii", trip(0, 10, 60, 3, b"\0bbs\0Cy Ode\0ansi-bbs/38400\0"))
    write("door32_round_trip", "rlogin-utf8",
          trip(0, 100, 90, 12, b"\0bbs\0" + "G\u00f6ran \u00d8st".encode() + b"\0xterm\0"))
    write("door32_round_trip", "rlogin-cp437", trip(0, 10, 60, 4, b"\0bbs\0J\x94rg \xe1\x84\x82\0ansi\0"))

def seeds_long():
    # door_text_long: reader, a 16-bit count and a shift (the length), the
    # piece it repeats.
    def grown(reader, length, piece):
        return bytes([reader]) + struct.pack("<HB", length >> 6, 6) + piece
    write("door_text_long", "items-of-one-line", grown(0, 3 << 20, b"x,"))
    write("door_text_long", "config-one-long-line", grown(1, 2 << 20, b"Sysop "))
    write("door_text_long", "definition-many-groups", grown(2 + 6 * 3, 1 << 20, b"1,0,0\r\n"))
    write("door_text_long", "screen-many-items", grown(3, 1 << 20, b'1,1,"abc"\n'))
    write("door_text_long", "layout-many-entries", grown(4, 1 << 20, b"0,1,1,x\n"))
    write("door_text_long", "title-long-line", grown(5, 1 << 20, b"THE CATALOGUE "))


def main():
    makedb = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "tarnwell-makedb")
    seeds_text()
    seeds_numbers()
    seeds_upper_case_search()
    seeds_records()
    seeds_dbase(makedb)
    seeds_blind_spots()
    seeds_foreign_table()
    seeds_csv_guess()
    seeds_text_encoding()
    seeds_serve()
    seeds_long()


if __name__ == "__main__":
    main()
