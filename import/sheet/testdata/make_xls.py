#!/usr/bin/python3
# Writes the older Excel workbooks (xls) the sheet tests read, and the same sheet as xlsx and ods:
# xlwt, openpyxl and odfpy write them, xlrd reads each xls back to confirm what it holds. The
# damaged ones are a few records put together by hand and wrapped in xlwt's compound file.
# Run from this folder: /usr/bin/python3 make_xls.py
import datetime
import struct

import openpyxl
import xlrd
import xlwt
from xlwt import BIFFRecords, Cell, CompoundDoc
from odf.opendocument import OpenDocumentSpreadsheet
from odf.table import Table, TableCell, TableRow
from odf.text import P

LONG = "Zoë – 東京 " * 700  # 12,600 bytes: past one record, so the shared strings carry on in CONTINUE records
TEXT_RESULT = "from a formula"

# The sheet "Kinds": a kind's name beside a cell of that kind.
date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
stamp_style = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss")
time_style = xlwt.easyxf(num_format_str="hh:mm:ss")
elapsed_style = xlwt.easyxf(num_format_str="[hh]:mm:ss")
ELAPSED = 10 + 54610 / 86400  # 255:10:10
rows = [
    ("text", "plain words"),
    ("number", 3.25),
    ("whole", 42),
    ("big", 2.0**53),
    ("yes", True),
    ("no", False),
    ("date", datetime.datetime(2024, 1, 15)),
    ("date and time", datetime.datetime(2024, 2, 29, 13, 45, 30)),
    ("time", datetime.time(6, 30, 0)),
    ("elapsed", ELAPSED),
    ("error", "#N/A"),
    ("text formula", TEXT_RESULT),
    ("yes formula", True),
    ("number formula", 7.5),
    ("wide text", "Zoë – 東京"),
    ("long text", LONG),
]

# xlwt writes formulas without a last result; these cells get theirs, a STRING record after a text one.
results = {}
original_formula_data = Cell.FormulaCell.get_biff_data


def formula_with_result(cell):
    result = results.get((cell.rowx, cell.colx))
    if result is None:
        return original_formula_data(cell)
    head = struct.pack("<3H", cell.rowx, cell.colx, cell.xf_idx)
    tail = struct.pack("<HL", 0, 0) + cell.frmla.rpn()
    if isinstance(result, bool):
        value = struct.pack("<BBBBBBH", 1, 0, int(result), 0, 0, 0, 0xFFFF)
    elif isinstance(result, str):
        value = struct.pack("<BBBBBBH", 0, 0, 0, 0, 0, 0, 0xFFFF)
    else:
        value = struct.pack("<d", result)
    body = head + value + tail
    out = struct.pack("<2H", 0x0006, len(body)) + body
    if isinstance(result, str):
        text = result.encode("utf-16-le")
        string = struct.pack("<HB", len(result), 1) + text
        out += struct.pack("<2H", 0x0207, len(string)) + string
    return out


Cell.FormulaCell.get_biff_data = formula_with_result

wb = xlwt.Workbook(encoding="utf-8")
hidden = wb.add_sheet("Notes")
hidden.write(0, 0, "kept away")
hidden.visibility = 1
ws = wb.add_sheet("Kinds")
ws.write(0, 0, "Kind")
ws.write(0, 1, "Value")
for r, (kind, value) in enumerate(rows, start=1):
    ws.write(r, 0, kind)
    if kind == "error":
        ws.row(r).set_cell_error(1, 0x2A)
    elif kind.endswith("formula"):
        results[(r, 1)] = value
        formula = {"text formula": '"from a "&"formula"', "yes formula": "1=1", "number formula": "15/2"}[kind]
        ws.write(r, 1, xlwt.Formula(formula))
    elif kind in ("date",):
        ws.write(r, 1, value, date_style)
    elif kind == "date and time":
        ws.write(r, 1, value, stamp_style)
    elif kind == "time":
        ws.write(r, 1, value, time_style)
    elif kind == "elapsed":
        ws.write(r, 1, value, elapsed_style)
    else:
        ws.write(r, 1, value)
wb.save("kinds.xls")

book = xlrd.open_workbook("kinds.xls", formatting_info=True)
assert [s.name for s in book.sheets()] == ["Notes", "Kinds"] and book.sheet_by_index(0).visibility == 1
sheet = book.sheet_by_name("Kinds")
got = {sheet.cell_value(r, 0): sheet.cell(r, 1) for r in range(1, sheet.nrows)}
assert got["text formula"].value == TEXT_RESULT and got["yes formula"].ctype == xlrd.XL_CELL_BOOLEAN
assert got["yes"].ctype == xlrd.XL_CELL_BOOLEAN and got["yes"].value == 1
assert got["elapsed"].value == ELAPSED and got["long text"].value == LONG and got["number formula"].value == 7.5
fmt = book.format_map[book.xf_list[got["elapsed"].xf_index].format_key].format_str
assert fmt == "[hh]:mm:ss", fmt

# The same sheet written by openpyxl: formula results as the values they give.
wb = openpyxl.Workbook()
wb.active.title = "Notes"
wb.active["A1"] = "kept away"
wb.active.sheet_state = "hidden"
ws = wb.create_sheet("Kinds")
ws.append(["Kind", "Value"])
formats = {"date": "yyyy-mm-dd", "date and time": "yyyy-mm-dd hh:mm:ss", "time": "hh:mm:ss", "elapsed": "[hh]:mm:ss"}
for r, (kind, value) in enumerate(rows, start=2):
    ws.cell(r, 1, kind)
    c = ws.cell(r, 2, value)
    if kind == "error":
        c.data_type = "e"
    if kind in formats:
        c.number_format = formats[kind]
wb.save("kinds.xlsx")

# And by odfpy, with each cell's own value type (an error has none in OpenDocument).
doc = OpenDocumentSpreadsheet()
table = Table(name="Kinds")


def ods_cell(value):
    if isinstance(value, bool):
        return TableCell(valuetype="boolean", booleanvalue="true" if value else "false")
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return TableCell(valuetype="float", value=repr(value))
    if isinstance(value, datetime.datetime):
        return TableCell(valuetype="date", datevalue=value.isoformat())
    if isinstance(value, datetime.time):
        return TableCell(valuetype="time", timevalue=value.strftime("PT%HH%MM%SS"))
    c = TableCell(valuetype="string")
    c.addElement(P(text=value))
    return c


for kind, value in [("Kind", "Value")] + rows:
    row = TableRow()
    row.addElement(ods_cell(kind))
    if kind == "elapsed":
        row.addElement(TableCell(valuetype="time", timevalue="PT255H10M10S"))
    elif kind == "error":
        row.addElement(TableCell())
    else:
        row.addElement(ods_cell(value))
    table.addElement(row)
doc.spreadsheet.addElement(table)
doc.save("kinds.ods")


# Streams put together record by record.
def record(kind, body=b""):
    return struct.pack("<2H", kind, len(body)) + body


def bof(version, kind):
    return record(0x0809, struct.pack("<2H", version, kind) + b"\0" * 12)


EOF_RECORD = record(0x000A)


def xf(format_id):
    return record(0x00E0, struct.pack("<2H", 0, format_id) + b"\0" * 16)


def biff8_text(text, count="<H"):
    return struct.pack(count + "B", len(text), 1) + text.encode("utf-16-le")


def stream(globals_records, sheet_name, sheet_records, sheet_type=0, biff5=False, code_page="cp1252"):
    """A workbook stream of one sheet: the globals, a BOUNDSHEET pointing after them, the sheet."""
    name = (struct.pack("<B", len(sheet_name)) + sheet_name.encode(code_page)) if biff5 else biff8_text(sheet_name, "<B")
    version = 0x0500 if biff5 else 0x0600
    head = bof(version, 0x0005) + b"".join(globals_records)
    bound_size = len(record(0x0085, b"\0" * 6 + name))
    offset = len(head) + bound_size + len(EOF_RECORD)
    bound = record(0x0085, struct.pack("<IBB", offset, 0, sheet_type) + name)
    return head + bound + EOF_RECORD + bof(version, 0x0010) + b"".join(sheet_records) + EOF_RECORD


def save(file, data):
    CompoundDoc.XlsDoc().save(file, data)


def cell(kind, row, col, xf_index, body):
    return record(kind, struct.pack("<3H", row, col, xf_index) + body)


# biff5.xls: Excel 5.0/95 texts in code page 1252, the 1904 date system, a formula's text result.
days_1904 = (datetime.date(2021, 1, 1) - datetime.date(1904, 1, 1)).days
biff5_globals = [
    record(0x0042, struct.pack("<H", 1252)),
    record(0x0022, struct.pack("<H", 1)),
    record(0x041E, struct.pack("<HB", 164, 10) + b"yyyy-mm-dd"),
    xf(0),
    xf(164),
]
biff5_sheet = [
    cell(0x0204, 0, 0, 0, struct.pack("<H", 6) + "Résumé".encode("cp1252")),
    cell(0x0204, 0, 1, 0, struct.pack("<H", 4) + b"When"),
    cell(0x0204, 1, 0, 0, struct.pack("<H", 5) + "Café".encode("cp1252") + b"!"),
    cell(0x0203, 1, 1, 1, struct.pack("<d", days_1904)),
    cell(0x0006, 2, 0, 0, struct.pack("<BBBBBBH", 0, 0, 0, 0, 0, 0, 0xFFFF) + struct.pack("<HLH", 0, 0, 0)),
    record(0x0207, struct.pack("<H", 4) + "Noël".encode("cp1252")),
    cell(0x0205, 2, 1, 0, struct.pack("<BB", 1, 0)),
]
save("biff5.xls", stream(biff5_globals, "Année", biff5_sheet, biff5=True))
book = xlrd.open_workbook("biff5.xls")
assert book.biff_version == 50 and book.datemode == 1 and book.sheet_names() == ["Année"]
sheet = book.sheet_by_index(0)
assert sheet.row_values(0) == ["Résumé", "When"] and sheet.row_values(1) == ["Café!", days_1904]
assert sheet.cell_value(2, 0) == "Noël" and sheet.cell(2, 1).ctype == xlrd.XL_CELL_BOOLEAN

# Damaged and hostile streams, each refused in its own words.
sst_of = lambda count, body: record(0x00FC, struct.pack("<II", count, count) + body)
label = cell(0x00FD, 0, 0, 0, struct.pack("<I", 0))
damaged = {
    # The last record's size runs past the end of the stream.
    "cut_stream.xls": bof(0x0600, 0x0005) + record(0x0042, struct.pack("<H", 1200)) + struct.pack("<2H", 0x0085, 200) + b"\0" * 20,
    # A shared string says 60,000 characters; its record ends after three and nothing carries it on.
    "cut_string.xls": stream([sst_of(1, struct.pack("<HB", 60000, 0) + b"abc")], "S", [label]),
    # A string carried on into an empty CONTINUE record, which lacks the flags byte every one needs.
    "empty_continue.xls": stream([sst_of(1, struct.pack("<HB", 6, 0) + b"abc") + record(0x003C)], "S", [label]),
    # The sheet's offset points past the end of the stream.
    "far_sheet.xls": bof(0x0600, 0x0005) + record(0x0085, struct.pack("<IBB", 1 << 30, 0, 0) + biff8_text("S", "<B")) + EOF_RECORD,
    # MULRK of ten bytes: less than one cell and its last column.
    "short_mulrk.xls": stream([], "S", [record(0x00BD, struct.pack("<5H", 0, 0, 0, 0, 0))]),
    # A number in column 20,000, past the widest sheet.
    "wide_column.xls": stream([], "S", [cell(0x0203, 0, 20000, 0, struct.pack("<d", 1.0))]),
    # A shared string in column 8,192 (a byte changed from 0): past the 256 columns these sheets have.
    "past_iv.xls": stream([sst_of(1, biff8_text("one"))], "S", [cell(0x00FD, 0, 8192, 0, struct.pack("<I", 0))]),
    # Encrypted: a FILEPASS record among the globals.
    "password.xls": stream([record(0x002F, struct.pack("<H", 1) + b"\0" * 52)], "S", []),
}
for file, data in damaged.items():
    save(file, data)
    try:
        book = xlrd.open_workbook(file, on_demand=False)
        for s in book.sheets():
            s.nrows
    except Exception:
        pass  # xlrd refuses most of these too; what matters is that ours refuses each
# A shared-string count of 4,294,967,295 over two strings, and a cell naming a string past them:
# read, the count taken for no more than the strings there.
save("huge_count.xls", stream([sst_of(0xFFFFFFFF, biff8_text("one") + biff8_text("two"))], "S", [
    cell(0x00FD, 0, 0, 0, struct.pack("<I", 1)),
    cell(0x00FD, 1, 0, 0, struct.pack("<I", 7)),
    record(0x00BD, struct.pack("<2H", 2, 0) + struct.pack("<HI", 0, (5 << 2) | 2) * 2 + struct.pack("<H", 1)),
]))
# far_cells.xls: a number in the first cell and one in the last a BIFF8 sheet has.
save("far_cells.xls", stream([], "S", [cell(0x0203, 0, 0, 0, struct.pack("<d", 1.5)), cell(0x0203, 65535, 255, 0, struct.pack("<d", 2.5))]))
sheet = xlrd.open_workbook("far_cells.xls").sheet_by_index(0)
assert (sheet.nrows, sheet.ncols, sheet.cell_value(0, 0), sheet.cell_value(65535, 255)) == (65536, 256, 1.5, 2.5)
# excel4.xls: an Excel 4 worksheet, its records alone with no compound file around them.
with open("excel4.xls", "wb") as f:
    f.write(record(0x0409, struct.pack("<3H", 0, 0x0010, 0)) + EOF_RECORD)
# noise.xls: not a compound file at all; bad_tables.xls: a compound file header over noise.
with open("noise.xls", "wb") as f:
    f.write(bytes(range(256)) * 4)
with open("kinds.xls", "rb") as f:
    header = f.read(512)
with open("bad_tables.xls", "wb") as f:
    f.write(header[:76] + b"\xff" * 436 + bytes(range(256)) * 8)

# Encrypted with RC4 CryptoAPI, as Excel saves a workbook whose structure is protected: under the
# built-in password "VelvetSweatshop" (with a 128-bit and a 40-bit key), and under another one.
# The encryption follows the format documents, with hashlib's SHA-1 and RC4 in a few lines; xlrd
# reads the same stream unencrypted to give the values the test expects.
import hashlib
import os


def rc4(key, count):
    s = list(range(256))
    j = 0
    for i in range(256):
        j = (j + s[i] + key[i % len(key)]) % 256
        s[i], s[j] = s[j], s[i]
    i = j = 0
    out = bytearray()
    for _ in range(count):
        i = (i + 1) % 256
        j = (j + s[i]) % 256
        s[i], s[j] = s[j], s[i]
        out.append(s[(s[i] + s[j]) % 256])
    return bytes(out)


def block_key(h0, block, key_bits):
    key = hashlib.sha1(h0 + struct.pack("<I", block)).digest()[: key_bits // 8]
    return key + b"\0" * 11 if key_bits == 40 else key


def file_pass(h0, salt, key_bits):
    verifier = bytes(range(16, 32))
    sealed = bytes(a ^ b for a, b in zip(verifier + hashlib.sha1(verifier).digest(), rc4(block_key(h0, 0, key_bits), 36)))
    csp = "Microsoft Enhanced Cryptographic Provider v1.0\0".encode("utf-16-le")
    header = struct.pack("<8I", 0x04, 0, 0x6801, 0x8004, 0 if key_bits == 40 else key_bits, 1, 0, 0) + csp
    return record(0x002F, struct.pack("<3H", 1, 4, 2) + struct.pack("<2I", 0x04, len(header)) + header +
                  struct.pack("<I", 16) + salt + sealed[:16] + struct.pack("<I", 20) + sealed[16:])


# RC4 of Office 97 to 2000 (version 1.1): MD5 of the password, cut to 5 bytes and put 16 times
# before the salt, hashed again and cut to the key's base; each block's key is MD5 of the base and
# the block's number, and the verifier's hash is its MD5.
def rc4_base(password, salt):
    return hashlib.md5((hashlib.md5(password.encode("utf-16-le")).digest()[:5] + salt) * 16).digest()[:5]


def rc4_block_key(base, block, key_bits=128):
    return hashlib.md5(base + struct.pack("<I", block)).digest()


def rc4_file_pass(base, salt, key_bits=128):
    verifier = bytes(range(40, 56))
    sealed = bytes(a ^ b for a, b in zip(verifier + hashlib.md5(verifier).digest(), rc4(rc4_block_key(base, 0), 32)))
    return record(0x002F, struct.pack("<3H", 1, 1, 1) + salt + sealed)


def encrypted(plain_globals, sheet_records, password, key_bits, office_97=False):
    salt = bytes(range(100, 116))
    if office_97:
        h0, file_pass_of, block_key_of = rc4_base(password, salt), rc4_file_pass, rc4_block_key
    else:
        h0, file_pass_of, block_key_of = hashlib.sha1(salt + password.encode("utf-16-le")).digest(), file_pass, block_key
    data = bytearray(stream([file_pass_of(h0, salt, key_bits)] + plain_globals, "Cities", sheet_records))
    if office_97:
        # xlwt's compound file fills the stream out with zeros, which msoffcrypto-tool walks as
        # empty records: a record of zeros after the sheet's end makes them whole ones.
        if len(data) % 4:
            data += record(0, b"\0" * (-len(data) % 4))
    at = 0
    streams = {}
    while at + 4 <= len(data):
        kind, size = struct.unpack_from("<2H", data, at)
        start = at + 4 + (4 if kind == 0x0085 else 0)
        if kind not in (0x0809, 0x002F, 0x0194, 0x0195, 0x00E1, 0x0196, 0x0138):
            for p in range(start, at + 4 + size):
                if p // 1024 not in streams:
                    streams[p // 1024] = rc4(block_key_of(h0, p // 1024, key_bits), 1024)
                data[p] ^= streams[p // 1024][p % 1024]
        at += 4 + size
    return stream(plain_globals, "Cities", sheet_records), bytes(data)


CITY = "Amsterdam, " * 150  # past the first 1,024 bytes, so the key changes from block to block
city_globals = [sst_of(3, biff8_text("Code") + biff8_text("City") + biff8_text(CITY, "<H"))]
city_sheet = [cell(0x00FD, 0, 0, 0, struct.pack("<I", 0)), cell(0x00FD, 0, 1, 0, struct.pack("<I", 1)),
              cell(0x0203, 1, 0, 0, struct.pack("<d", 42.5)), cell(0x00FD, 1, 1, 0, struct.pack("<I", 2))]
# odd_formats.xls: a FORMAT record whose text says more characters than it holds, and one written
# with an 8-bit count, as some writers do, before an XF and the same cells; xlrd reads the table
# without the FORMAT records to give the values the test expects.
odd_formats = [record(0x041E, struct.pack("<HHB", 164, 500, 0) + b"yyyy"), record(0x041E, struct.pack("<HB", 165, 3) + b"0.0"),
               xf(164)]
save("odd_formats.xls", stream(odd_formats + city_globals, "Cities", city_sheet))
save("plain_twin.xls", stream(city_globals, "Cities", city_sheet))
twin = xlrd.open_workbook("plain_twin.xls").sheet_by_index(0)
assert [twin.row_values(r) for r in range(twin.nrows)] == [["Code", "City"], [42.5, CITY]], twin.row_values(1)
os.remove("plain_twin.xls")

for file, password, bits, office_97 in (("built_in_password.xls", "VelvetSweatshop", 128, False),
                                        ("built_in_40bit.xls", "VelvetSweatshop", 40, False),
                                        ("own_password.xls", "secret", 128, False),
                                        ("built_in_rc4.xls", "VelvetSweatshop", 128, True),
                                        ("own_password_rc4.xls", "secret", 128, True)):
    plain, sealed = encrypted(city_globals, city_sheet, password, bits, office_97)
    save(file, sealed)
    save("plain_twin.xls", plain)
    twin = xlrd.open_workbook("plain_twin.xls").sheet_by_index(0)
    assert [twin.row_values(r) for r in range(twin.nrows)] == [["Code", "City"], [42.5, CITY]], twin.row_values(1)
    os.remove("plain_twin.xls")
    if office_97:
        # msoffcrypto-tool, an independent reader of the format, opens it with the password, and
        # xlrd reads what it decrypted.
        import io
        import msoffcrypto
        with open(file, "rb") as f:
            office = msoffcrypto.OfficeFile(f)
            office.load_key(password=password)
            opened = io.BytesIO()
            office.decrypt(opened)
        back = xlrd.open_workbook(file_contents=opened.getvalue()).sheet_by_index(0)
        assert [back.row_values(r) for r in range(back.nrows)] == [["Code", "City"], [42.5, CITY]], file

# XOR obfuscation, the oldest form, under the built-in password and under another one: the key,
# the verifier and the array of 16 bytes made from the password as the format documents them
# (method 1), each byte of a record's body turned left 5 bits and XORed with the array at the
# byte's offset plus its record's size. Gnumeric's ssconvert, an independent reader, must read
# the built-in one back (it tries that password by itself) before the file is kept.
XOR_PAD = [0xBB, 0xFF, 0xFF, 0xBA, 0xFF, 0xFF, 0xB9, 0x80, 0x00, 0xBE, 0x0F, 0x00, 0xBF, 0x0F, 0x00]
XOR_INITIAL = [0xE1F0, 0x1D0F, 0xCC9C, 0x84C0, 0x110C, 0x0E10, 0xF1CE, 0x313E, 0x1872, 0xE139, 0xD40F, 0x84F9,
               0x280C, 0xA96A, 0x4EC3]
XOR_MATRIX = [
    0xAEFC, 0x4DD9, 0x9BB2, 0x2745, 0x4E8A, 0x9D14, 0x2A09, 0x7B61, 0xF6C2, 0xFDA5, 0xEB6B, 0xC6F7, 0x9DCF, 0x2BBF,
    0x4563, 0x8AC6, 0x05AD, 0x0B5A, 0x16B4, 0x2D68, 0x5AD0, 0x0375, 0x06EA, 0x0DD4, 0x1BA8, 0x3750, 0x6EA0, 0xDD40,
    0xD849, 0xA0B3, 0x5147, 0xA28E, 0x553D, 0xAA7A, 0x44D5, 0x6F45, 0xDE8A, 0xAD35, 0x4A4B, 0x9496, 0x390D, 0x721A,
    0xEB23, 0xC667, 0x9CEF, 0x29FF, 0x53FE, 0xA7FC, 0x5FD9, 0x47D3, 0x8FA6, 0x0F6D, 0x1EDA, 0x3DB4, 0x7B68, 0xF6D0,
    0xB861, 0x60E3, 0xC1C6, 0x93AD, 0x377B, 0x6EF6, 0xDDEC, 0x45A0, 0x8B40, 0x06A1, 0x0D42, 0x1A84, 0x3508, 0x6A10,
    0xAA51, 0x4483, 0x8906, 0x022D, 0x045A, 0x08B4, 0x1168, 0x76B4, 0xED68, 0xCAF1, 0x85C3, 0x1BA7, 0x374E, 0x6E9C,
    0x3730, 0x6E60, 0xDCC0, 0xA9A1, 0x4363, 0x86C6, 0x1DAD, 0x3331, 0x6662, 0xCCC4, 0x89A9, 0x0373, 0x06E6, 0x0DCC,
    0x1021, 0x2042, 0x4084, 0x8108, 0x1231, 0x2462, 0x48C4]


def xor_key(password):
    key = XOR_INITIAL[len(password) - 1]
    element = 0x68
    for char in reversed(password):
        for _ in range(7):
            if char & 0x40:
                key ^= XOR_MATRIX[element]
            char = (char << 1) & 0xFF
            element -= 1
    return key


def xor_verifier(password):
    verifier = 0
    for byte in reversed(bytes([len(password)]) + password):
        verifier = ((1 if verifier & 0x4000 else 0) | ((verifier << 1) & 0x7FFF)) ^ byte
    return verifier ^ 0xCE4B


def xor_array(password):
    ror = lambda a, b: (((a ^ b) >> 1) | ((a ^ b) << 7)) & 0xFF
    key = xor_key(password)
    high, low = key >> 8, key & 0xFF
    out = [0] * 16
    index = len(password)
    if index % 2 == 1:
        out[index] = ror(XOR_PAD[0], high)
        index -= 1
        out[index] = ror(password[-1], low)
    while index > 0:
        index -= 1
        out[index] = ror(password[index], high)
        index -= 1
        out[index] = ror(password[index], low)
    index, pad = 15, 15 - len(password)
    while pad > 0:
        out[index] = ror(XOR_PAD[pad], high)
        index -= 1
        pad -= 1
        out[index] = ror(XOR_PAD[pad], low)
        index -= 1
        pad -= 1
    return out


def xor_obfuscated(plain_globals, sheet_name, sheet_records, password, biff5=False):
    word = password.encode("cp1252")
    # Excel 5's FILEPASS holds the key and the verifier alone; Excel 97's puts the kind (0) first.
    pass_body = struct.pack("<2H", xor_key(word), xor_verifier(word))
    pass_record = record(0x002F, pass_body if biff5 else struct.pack("<H", 0) + pass_body)
    data = bytearray(stream([pass_record] + plain_globals, sheet_name, sheet_records, biff5=biff5))
    array = xor_array(word)
    at = 0
    while at + 4 <= len(data):
        kind, size = struct.unpack_from("<2H", data, at)
        body = at + 4
        if kind not in (0x0809, 0x002F, 0x0194, 0x0195, 0x00E1, 0x0196, 0x0138):
            for p in range(body + (4 if kind == 0x0085 else 0), body + size):
                turned = ((data[p] << 5) | (data[p] >> 3)) & 0xFF
                data[p] = turned ^ array[(p + size) % 16]
        at = body + size
    return bytes(data)


import subprocess


def ssconvert_rows(file):
    return subprocess.run(["ssconvert", "-T", "Gnumeric_stf:stf_csv", file, "fd://1"], capture_output=True, text=True,
                          check=True).stdout.splitlines()


for file, password in (("built_in_xor.xls", "VelvetSweatshop"), ("own_password_xor.xls", "secret")):
    save(file, xor_obfuscated(city_globals, "Cities", city_sheet, password))
    if password == "VelvetSweatshop":
        assert ssconvert_rows(file) == ["Code,City", '42.5,"' + CITY + '"'], file
save("built_in_xor_biff5.xls", xor_obfuscated(biff5_globals, "Année", biff5_sheet, "VelvetSweatshop", biff5=True))
assert ssconvert_rows("built_in_xor_biff5.xls") == ["Résumé,When", "Café!,2021/01/01", "Noël,TRUE"]

# encrypted.xlsx: a compound file holding a stream EncryptedPackage, as an encrypted xlsx is
# saved (xlwt's compound file with its one stream renamed); olefile lists the stream.
import olefile

save("encrypted.xlsx", stream([], "S", []))
with open("encrypted.xlsx", "rb") as f:
    whole = bytearray(f.read())
at = whole.index("Workbook\0".encode("utf-16-le"))
new_name = "EncryptedPackage\0".encode("utf-16-le")
whole[at:at + len(new_name)] = new_name
struct.pack_into("<H", whole, at + 64, len(new_name))
with open("encrypted.xlsx", "wb") as f:
    f.write(whole)
assert olefile.OleFileIO("encrypted.xlsx").listdir() == [["EncryptedPackage"]]
# compound.xlsx: the same compound file holding a stream WordDocument alone, as a word processor's
# older document renamed to a workbook would.
word = whole.replace(new_name, "WordDocument\0".encode("utf-16-le") + b"\0" * (len(new_name) - 26))
struct.pack_into("<H", word, at + 64, 26)
with open("compound.xlsx", "wb") as f:
    f.write(word)
assert olefile.OleFileIO("compound.xlsx").listdir() == [["WordDocument"]]

# second_sheet.xls: an empty first sheet and the data on the second; blank_first.xls: a first sheet
# of blank cells only (xlwt writes an empty text as one); empty_texts.xls: a first sheet whose cells
# are shared strings and inline texts that are empty, put together by hand. xlrd lists no value on
# the first sheet of each and the three rows of the second.
PLACES = [("Code", "Name"), ("AMS", "Amsterdam"), ("OSL", "Oslo")]
for file, first in (("second_sheet.xls", None), ("blank_first.xls", "")):
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("First")
    if first is not None:
        for r in range(3):
            ws.write(r, 0, first)
            ws.write(r, 1, first, xlwt.easyxf("font: bold on"))
    ws = wb.add_sheet("Places")
    for r, row in enumerate(PLACES):
        for c, value in enumerate(row):
            ws.write(r, c, value)
    wb.save(file)


def two_sheets(globals_records, first_records, second_records):
    """A workbook stream of the sheets First and Places."""
    names = [biff8_text("First", "<B"), biff8_text("Places", "<B")]
    head = bof(0x0600, 0x0005) + b"".join(globals_records)
    offset = len(head) + sum(len(record(0x0085, b"\0" * 6 + n)) for n in names) + len(EOF_RECORD)
    bounds, bodies = b"", b""
    for name, records in zip(names, (first_records, second_records)):
        bounds += record(0x0085, struct.pack("<IBB", offset + len(bodies), 0, 0) + name)
        bodies += bof(0x0600, 0x0010) + b"".join(records) + EOF_RECORD
    return head + bounds + EOF_RECORD + bodies


texts = [""] + [t for row in PLACES for t in row]
strings = sst_of(len(texts), b"".join(biff8_text(t) for t in texts))
empty_first = [cell(0x00FD, r, c, 0, struct.pack("<I", 0)) for r in range(2) for c in range(2)]
empty_first.append(cell(0x0204, 2, 0, 0, struct.pack("<HB", 0, 0)))  # LABEL of no characters
empty_first.append(cell(0x0201, 2, 1, 0, b""))  # BLANK
places = [cell(0x00FD, r, c, 0, struct.pack("<I", 1 + 2 * r + c)) for r in range(3) for c in range(2)]
save("empty_texts.xls", two_sheets([strings, xf(0)], empty_first, places))
for file in ("second_sheet.xls", "blank_first.xls", "empty_texts.xls"):
    book = xlrd.open_workbook(file)
    first, second = book.sheets()
    assert all(v == "" for r in range(first.nrows) for v in first.row_values(r)), file
    assert [second.row_values(r) for r in range(second.nrows)] == [list(row) for row in PLACES], file

# cyrillic_fonts.xls: Excel 5.0/95 texts in code page 1251 with no CODEPAGE record, its fonts'
# character set 204 (Cyrillic) the only word of it; FONT's byte 12 is the set. xlrd, told the code
# page, reads the texts back.
def font(charset, name=b"Arial Cyr"):
    return record(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, charset, 0) +
                  struct.pack("<B", len(name)) + name)


def biff5_label(row, col, text):
    data = text.encode("cp1251")
    return cell(0x0204, row, col, 0, struct.pack("<H", len(data)) + data)


cyrillic_globals = [font(1), font(204), font(204), xf(0)]
cyrillic_sheet = [biff5_label(0, 0, "Исправление №"), biff5_label(0, 1, "Автор"),
                  biff5_label(1, 0, "Первое"), biff5_label(1, 1, "Г.В.Гирич")]
save("cyrillic_fonts.xls", stream(cyrillic_globals, "Лист1", cyrillic_sheet, biff5=True, code_page="cp1251"))
book = xlrd.open_workbook("cyrillic_fonts.xls", encoding_override="cp1251")
assert book.biff_version == 50 and book.sheet_names() == ["Лист1"]
assert book.sheet_by_index(0).row_values(0) == ["Исправление №", "Автор"]
assert book.sheet_by_index(0).row_values(1) == ["Первое", "Г.В.Гирич"]
