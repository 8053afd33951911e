#!/usr/bin/python3
# Writes the small workbooks the sheet tests read, with openpyxl, odfpy and zipfile as independent writers.
# Run from this folder: /usr/bin/python3 make_workbooks.py
import datetime
import struct
import zipfile

import openpyxl
from openpyxl.utils.datetime import CALENDAR_MAC_1904
from odf.opendocument import OpenDocumentSpreadsheet
from odf.style import Style, TableProperties
from odf.table import Table, TableCell, TableRow, CoveredTableCell
from odf.text import P, S

# edges.xlsx: a hidden first sheet, then data from row 3 with a blank row and an error row.
wb = openpyxl.Workbook()
hidden = wb.active
hidden.title = "Notes"
hidden["A1"] = "kept away"
hidden.sheet_state = "hidden"
ws = wb.create_sheet("Data")
ws.append([])
ws.append([])
ws.append(["Name", "Amount", "When", "Year", "Big", "Took", None])
ws.append(["Ann", 3.0, datetime.datetime(2024, 1, 15), 2019, 2**53, datetime.timedelta(days=1.5)])
ws.append(["  Bo ", 3.25, datetime.datetime(2024, 1, 16, 0, 0), 2020, 5, datetime.timedelta(hours=6)])
ws.append([])
ws.append(["Cy", 12.5, datetime.datetime(2024, 2, 29, 13, 45, 30), 2021, 7, datetime.timedelta(minutes=90)])
ws["A9"] = "#N/A"
ws["A9"].data_type = "e"
ws["B9"] = "#DIV/0!"
ws["B9"].data_type = "e"
ws["A10"] = True
ws["B10"] = "12"
ws["D10"] = datetime.datetime(1900, 1, 1)
ws["G10"] = None
wb.save("edges.xlsx")

# mac.xlsx: the 1904 date system, whose first day, 1 January 1904, is the serial 0: under a
# format that shows a day it is that day, under one of the clock alone a time.
wb = openpyxl.Workbook()
wb.epoch = CALENDAR_MAC_1904
ws = wb.active
ws.title = "Dates"
ws.append(["Day", "Clock"])
ws.append([datetime.datetime(2021, 1, 1), datetime.time(6, 30)])
ws.append([datetime.datetime(1999, 12, 31, 6, 0), datetime.time(0, 0)])
ws.append([datetime.datetime(1904, 1, 1), datetime.time(23, 59, 59)])
ws.append([datetime.datetime(1904, 1, 1, 12, 0)])
wb.save("mac.xlsx")
# openpyxl writes the two days of 1904 as the serials 0 and 0.5 under its date-time format (and,
# reading them back, gives times for them, as xlrd does for such serials).
mac = openpyxl.load_workbook("mac.xlsx").active
sheet_xml = zipfile.ZipFile("mac.xlsx").read("xl/worksheets/sheet1.xml").decode()
assert '<c r="A4" s="1" t="n"><v>0</v>' in sheet_xml and '<c r="A5" s="1" t="n"><v>0.5</v>' in sheet_xml
assert mac["A4"].number_format == "yyyy-mm-dd h:mm:ss" and mac["B4"].number_format == "h:mm:ss"

# edges.ods: a hidden table, repeats of rows and cells, durations, a covered cell and spaces.
doc = OpenDocumentSpreadsheet()
hidden_style = Style(name="gone", family="table")
hidden_style.addElement(TableProperties(display="false"))
doc.automaticstyles.addElement(hidden_style)
gone = Table(name="Gone", stylename=hidden_style)
row = TableRow()
cell = TableCell(valuetype="string")
cell.addElement(P(text="hidden"))
row.addElement(cell)
gone.addElement(row)
doc.spreadsheet.addElement(gone)
sheet = Table(name="Times")


def text_cell(value, repeat=None):
    c = TableCell(valuetype="string", numbercolumnsrepeated=repeat) if repeat else TableCell(valuetype="string")
    c.addElement(P(text=value))
    return c


header = TableRow()
for name in ["Label", "Took", "On", "Size"]:
    header.addElement(text_cell(name))
sheet.addElement(header)
r = TableRow(numberrowsrepeated=2)
r.addElement(text_cell("same"))
r.addElement(TableCell(valuetype="time", timevalue="PT1H30M"))
r.addElement(TableCell(valuetype="date", datevalue="2024-03-01T00:00:00"))
r.addElement(TableCell(valuetype="float", value="2.5"))
sheet.addElement(r)
sheet.addElement(TableRow(numberrowsrepeated=3))
r = TableRow()
spaced = TableCell(valuetype="string")
p = P(text="a")
p.addElement(S(c=3))
p.addText("b")
spaced.addElement(p)
r.addElement(spaced)
r.addElement(TableCell(valuetype="time", timevalue="PT25H"))
r.addElement(TableCell(valuetype="date", datevalue="2024-03-02T08:30:00"))
r.addElement(CoveredTableCell())
sheet.addElement(r)
r = TableRow()
r.addElement(text_cell("x", repeat=2))
r.addElement(TableCell(numbercolumnsrepeated=1000))
sheet.addElement(r)
sheet.addElement(TableRow(numberrowsrepeated=1048000))
doc.spreadsheet.addElement(sheet)
doc.save("edges.ods")

# Damaged and hostile archives.
content_head = ('<?xml version="1.0"?><office:document-content '
                'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
                'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">')


def ods_with(name, content):
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet")
        z.writestr("content.xml", content)


def table(rows):
    return (content_head + '<office:body><office:spreadsheet><table:table table:name="T">' + rows +
            '</table:table></office:spreadsheet></office:body></office:document-content>')


ods_with("many_rows.ods", table('<table:table-row table:number-rows-repeated="4000000000">'
                                '<table:table-cell office:value-type="float" office:value="1"/></table:table-row>'))
ods_with("many_columns.ods", table('<table:table-row><table:table-cell table:number-columns-repeated="100000" '
                                   'office:value-type="float" office:value="1"/></table:table-row>'))
ods_with("entity.ods", '<?xml version="1.0"?><!DOCTYPE d [<!ENTITY e SYSTEM "file:///etc/hostname">]>' +
         table('<table:table-row><table:table-cell office:value-type="string"><text:p>&e;x</text:p>'
               '</table:table-cell></table:table-row>')[len('<?xml version="1.0"?>'):])
ods_with("unclosed.ods", content_head + "<office:body><office:spreadsheet><table:table")
with zipfile.ZipFile("zeros.zip", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("content.xml", b"\0" * (1 << 20))
with open("edges.xlsx", "rb") as f:
    whole = f.read()
with open("cut.xlsx", "wb") as f:
    f.write(whole[: len(whole) // 2])
with open("noise.xlsx", "wb") as f:
    f.write(bytes((i * 7919 + 13) % 256 for i in range(4096)))

# Binary workbooks with damaged records, as hand-made bytes after MS-XLSB: records are a type and a
# size in 7-bit groups, then the payload.
def varint(n):
    out = b""
    while True:
        b = n & 0x7F
        n >>= 7
        out += bytes([b | (0x80 if n else 0)])
        if not n:
            return out


def record(kind, payload, size=None):
    return varint(kind) + varint(len(payload) if size is None else size) + payload


def wide(text):
    return len(text).to_bytes(4, "little") + text.encode("utf-16-le")


def xlsb_with(name, sheet_bytes, strings_bytes=None):
    rels = ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
            'Target="xl/workbook.bin"/></Relationships>')
    strings_rel = ('<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
                   'sharedStrings" Target="sharedStrings.bin"/>' if strings_bytes is not None else '')
    book_rels = ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                 '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" '
                 'Target="worksheets/sheet1.bin"/>' + strings_rel + '</Relationships>')
    # BrtBundleSh (156): visible, tab 1, relationship rId1, name S.
    book = record(156, (0).to_bytes(4, "little") + (1).to_bytes(4, "little") + wide("rId1") + wide("S"))
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("_rels/.rels", rels)
        z.writestr("xl/_rels/workbook.bin.rels", book_rels)
        z.writestr("xl/workbook.bin", book)
        z.writestr("xl/worksheets/sheet1.bin", sheet_bytes)
        if strings_bytes is not None:
            z.writestr("xl/sharedStrings.bin", strings_bytes)


def said_size(name, member, size):
    """Makes the archive say `size` for the member's unpacked bytes, in its local header and its
    central directory, leaving the bytes as they are."""
    data = bytearray(open(name, "rb").read())
    with zipfile.ZipFile(name) as z:
        struct.pack_into("<I", data, z.getinfo(member).header_offset + 22, size)
    at = data.find(b"PK\x01\x02")
    while at >= 0:
        length = struct.unpack_from("<H", data, at + 28)[0]
        if data[at + 46:at + 46 + length] == member.encode():
            struct.pack_into("<I", data, at + 24, size)
        at = data.find(b"PK\x01\x02", at + 4)
    open(name, "wb").write(data)


def u32(n):
    return n.to_bytes(4, "little")


def row_header(row):
    return record(0, u32(row) + b"\0" * 8)


# A BrtCellReal (5) that says 1,000 bytes and holds 12.
xlsb_with("cut_record.xlsb", record(0, (0).to_bytes(4, "little") * 3) + record(5, b"\0" * 12, size=1000))
# A BrtRowHdr (0) for row 2,000,000, past the largest sheet.
xlsb_with("far_row.xlsb", record(0, (2_000_000).to_bytes(4, "little") + b"\0" * 8))
# A BrtCellSt (6) whose string counts more characters than the record holds.
xlsb_with("long_string.xlsb", record(0, b"\0" * 12) + record(6, b"\0" * 8 + (1 << 30).to_bytes(4, "little") + b"a\0"))
# A part the fuzzer found, 46 bytes: a BrtShortBool (15) at A1, a BrtRowHdr for row 6,145, then a
# BrtShortBool and a BrtCellBool (4) at column 6,118 of that row. Padding the area between them
# would take 37 million cells, about 1.5 GB, from those few bytes.
xlsb_with("far_cells.xlsb", bytes.fromhex("0f090000af0adf04040400000a00180000000000000f00"
                                          "0f09000000af000adf8404040ae51700000000000f0000"))

# strings.xlsb: 10,000 rows under a header, row n holding the shared string "S" and n in five digits
# and the number n, then a row holding a text of 40,000 characters: both parts are larger than the
# pieces the reader inflates at a time, so records are cut across pieces and one is larger than a piece.
strings = record(159, u32(10001) + u32(10001)) + b"".join(record(19, b"\0" + wide("S%05d" % n)) for n in range(10001))
sheet = (row_header(0) + record(6, u32(0) + u32(0) + wide("Code")) + record(6, u32(1) + u32(0) + wide("Number"))
         + b"".join(row_header(n) + record(7, u32(0) + u32(0) + u32(n)) + record(2, u32(1) + u32(0) + u32(n << 2 | 2))
                    for n in range(1, 10001))
         + row_header(10001) + record(6, u32(0) + u32(0) + wide("ab" * 20000)))
xlsb_with("strings.xlsb", sheet, strings)
# Three rows of the same whose archive says their sheet part unpacks to 1,000 bytes more than it
# does, their shared strings part 100 bytes more, and their sheet part 600 MiB, past the cap on a part.
small_strings = record(19, b"\0" + wide("S00000")) + record(19, b"\0" + wide("S00001"))
small_sheet = b"".join(row_header(n) + record(7, u32(0) + u32(0) + u32(n)) for n in range(2))
for name, member, size in [("cut_part.xlsb", "xl/worksheets/sheet1.bin", len(small_sheet) + 1000),
                           ("cut_strings.xlsb", "xl/sharedStrings.bin", len(small_strings) + 100),
                           ("huge_part.xlsb", "xl/worksheets/sheet1.bin", 600 << 20)]:
    xlsb_with(name, small_sheet, small_strings)
    said_size(name, member, size)

# Hand-made xlsx packages for the forward sheet reader: prefixed names, runs and phonetic runs,
# cells and rows without their places, and a sheet whose DTD declares entities that would grow
# past any size if they were expanded.
def xlsx_with(name, sheet_xml, strings_xml=None, content_types=False):
    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    with zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED) as z:
        if content_types:  # which openpyxl needs to read the package back
            ct = "application/vnd.openxmlformats-officedocument.spreadsheetml."
            z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.'
                       'org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.'
                       'openxmlformats-package.relationships+xml"/><Override PartName="/xl/workbook.xml" '
                       'ContentType="' + ct + 'sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" '
                       'ContentType="' + ct + 'worksheet+xml"/><Override PartName="/xl/sharedStrings.xml" '
                       'ContentType="' + ct + 'sharedStrings+xml"/></Types>')
        z.writestr("_rels/.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/'
                   'package/2006/relationships"><Relationship Id="rId1" Type="' + rel + '/officeDocument" '
                   'Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook xmlns="' + main + '" xmlns:r="' + rel +
                   '"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
        rels = ('<Relationship Id="rId1" Type="' + rel + '/worksheet" Target="worksheets/sheet1.xml"/>')
        if strings_xml is not None:
            rels += '<Relationship Id="rId2" Type="' + rel + '/sharedStrings" Target="sharedStrings.xml"/>'
            z.writestr("xl/sharedStrings.xml", strings_xml)
        z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0"?><Relationships xmlns="http://schemas.'
                   'openxmlformats.org/package/2006/relationships">' + rels + '</Relationships>')
        z.writestr("xl/worksheets/sheet1.xml", sheet_xml)


MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
xlsx_with("prefixed.xlsx",
          '<?xml version="1.0"?><x:worksheet xmlns:x="' + MAIN + '"><x:cols><x:col min="1" max="2"/></x:cols>'
          '<x:sheetData><x:row><x:c t="s"><x:v>0</x:v></x:c><x:c t="inlineStr"><x:is><x:r><x:t>in</x:t></x:r>'
          '<x:r><x:t xml:space="preserve">line</x:t></x:r></x:is></x:c></x:row>'
          '<x:row r="3"><x:c r="B3"><x:v>2.5</x:v></x:c><x:c><x:f>1+1</x:f><x:v>2</x:v></x:c></x:row>'
          '<x:row><x:c t="s"><x:v>1</x:v></x:c><x:c t="b"><x:v>1</x:v></x:c><x:c t="s"><x:v>7</x:v></x:c></x:row>'
          '</x:sheetData><x:mergeCells count="0"/></x:worksheet>',
          '<?xml version="1.0"?><x:sst xmlns:x="' + MAIN + '"><x:si><x:t>Name</x:t></x:si>'
          '<x:si><x:r><x:t>Tō</x:t></x:r><x:r><x:t>kyō</x:t></x:r><x:rPh sb="0" eb="1"><x:t>とうきょう</x:t></x:rPh>'
          '</x:si></x:sst>')
lol = "".join('<!ENTITY l%d "%s">' % (i, ("&l%d;" % (i - 1)) * 10 if i else "lol") for i in range(10))
xlsx_with("entity.xlsx",
          '<?xml version="1.0"?><!DOCTYPE worksheet [' + lol + '<!ENTITY f SYSTEM "file:///etc/hostname">]>'
          '<worksheet xmlns="' + MAIN + '"><sheetData><row><c t="inlineStr"><is><t>&l9;&f;x</t></is></c>'
          '<c><v>1</v></c></row></sheetData></worksheet>')

# escapes.xlsx: shared and inline strings with the escapes Excel writes for characters XML cannot
# carry ("_x000D_" for a carriage return), an escaped underscore before a literal "_x0000_", a
# pair of escaped surrogates, lower-case digits, and a look-alike too short to be one. The values
# the test expects are openpyxl's own unescape() of the same texts (it reads the escapes of a
# table's names that way), the surrogate pair then joined as UTF-16.
from openpyxl.utils.escape import unescape
escaped = ["Who_x000D_", "Note", "Ann_x000D_\nSmith", "a_x0001_b", "_x005F_x0000_", "_xD83D__xDE00_ smile",
           "_x004a_ape", "_x12_ short"]
xlsx_with("escapes.xlsx",
          '<?xml version="1.0"?><worksheet xmlns="' + MAIN + '"><sheetData>'
          + "".join('<row r="%d"><c r="A%d" t="s"><v>%d</v></c><c r="B%d" t="s"><v>%d</v></c></row>'
                    % (r + 1, r + 1, 2 * r, r + 1, 2 * r + 1) for r in range(4))
          + '<row r="5"><c r="A5" t="inlineStr"><is><t>in_x0009_line</t></is></c>'
          '<c r="B5" t="inlineStr"><is><r><t>run_x005F_</t></r><r><t>x0041_</t></r></is></c></row>'
          '</sheetData></worksheet>',
          '<?xml version="1.0"?><sst xmlns="' + MAIN + '">'
          + "".join('<si><t xml:space="preserve">%s</t></si>' % t for t in escaped) + '</sst>')
read_back = [unescape(t).encode("utf-16", "surrogatepass").decode("utf-16") for t in escaped]
assert read_back == ["Who\r", "Note", "Ann\r\nSmith", "a\x01b", "_x0000_", "\U0001F600 smile", "Jape",
                     "_x12_ short"], read_back
assert unescape("in_x0009_line") == "in\tline" and unescape("run_x005F_") + unescape("x0041_") == "run_x0041_"

# spaced.xlsx, as strict-OOXML templates write it: shared-string indexes, numbers, flags, styles
# and row places with white space around them, and a shared string of formatted runs, two of
# them a single space. openpyxl reads it back, and the test expects what it read.
xlsx_with("spaced.xlsx",
          '<?xml version="1.0"?><worksheet xmlns="' + MAIN + '"><sheetData>'
          '<row r=" 1 "><c r="A1" t="s"><v>\n0</v></c><c r="B1" t="s"><v> 1 </v></c><c r="C1" t="s"><v>2\n</v></c>'
          '</row><row r="2"><c r="A2" t="s"><v>\n\t3\n</v></c><c r="B2" s=" 0 "><v>\t12.5 </v></c>'
          '<c r="C2" t="b"><v> 1 </v></c></row></sheetData></worksheet>',
          '<?xml version="1.0"?><sst xmlns="' + MAIN + '"><si><t>Note</t></si><si><t>Amount</t></si>'
          '<si><t>Flag</t></si><si><r><t>lets try</t></r><r><t xml:space="preserve"> </t></r>'
          '<r><rPr><b/></rPr><t>all combinations</t></r><r><t xml:space="preserve"> </t></r>'
          '<r><rPr><i/></rPr><t>of BIU</t></r><r><t xml:space="preserve"> in cell</t></r></si></sst>',
          content_types=True)
spaced = openpyxl.load_workbook("spaced.xlsx").active
assert [c.value for c in spaced[1]] == ["Note", "Amount", "Flag"], [c.value for c in spaced[1]]
assert [c.value for c in spaced[2]] == ["lets try all combinations of BIU in cell", 12.5, True], \
    [c.value for c in spaced[2]]

# rich.ods: paragraphs of spans with the spaces between them, and the spaces, tab and line break
# the format spells as elements; odfpy's own text reading gives the values the test expects.
from odf.opendocument import load as load_ods
from odf import teletype
from odf.text import Span, Tab, LineBreak
doc = OpenDocumentSpreadsheet()
sheet = Table(name="Rich")
for parts in (["Words"],
              [Span(text="rich"), " ", Span(text="text"), S(), "content"],
              ["two", S(c=3), "apart"],
              ["a", Tab(), "b", LineBreak(), "c"]):
    row = TableRow()
    cell = TableCell(valuetype="string")
    p = P()
    for part in parts:
        if isinstance(part, str):
            p.addText(part)
        else:
            p.addElement(part)
    cell.addElement(p)
    row.addElement(cell)
    sheet.addElement(row)
doc.spreadsheet.addElement(sheet)
doc.save("rich.ods")
read_back = [teletype.extractText(c) for c in load_ods("rich.ods").getElementsByType(TableCell)]
assert read_back == ["Words", "rich text content", "two   apart", "a\tb\nc"], read_back

# one_row.xlsx: a sheet whose only row is four airport codes and names.
wb = openpyxl.Workbook()
wb.active.title = "Airports"
wb.active.append(["AMS", "Amsterdam", "BCN", "Barcelona"])
wb.save("one_row.xlsx")

# sparse.xlsx: a column of a thousand numbers and one cell at the last column, XFD; and a sheet
# whose four cells sit at the corners of 65,536 rows and 256 columns (openpyxl states the whole
# area in the sheet's dimension).
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Far"
ws["A1"] = "Code"
ws["XFD1"] = "Far"
for n in range(2, 1002):
    ws.cell(row=n, column=1, value=n)
ws["XFD1001"] = "end"
corners = wb.create_sheet("Corners")
corners["A1"] = "nw"
corners["IV1"] = "ne"
corners["A65536"] = "sw"
corners["IV65536"] = "se"
wb.save("sparse.xlsx")
far = openpyxl.load_workbook("sparse.xlsx")
assert far["Corners"].dimensions == "A1:IV65536", far["Corners"].dimensions

# wide.xlsx: a first row of 2,100 numbered values, more columns than a table can take.
wb = openpyxl.Workbook()
wb.active.append(list(range(1, 2101)))
wb.save("wide.xlsx")

# errors.xlsx: a column the file fills with error cells alone, beside one of names.
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["Name", "Total"])
ws.append(["Ann", "#REF!"])
ws.append(["Bo", "#N/A"])
for place in ("B2", "B3"):
    ws[place].data_type = "e"
# and a second sheet, "Only errors", whose rows under its header hold error cells alone.
alone = wb.create_sheet("Only errors")
alone.append(["Total", "Share"])
alone.append(["#REF!", "#DIV/0!"])
alone.append(["#N/A"])
for place in ("A2", "B2", "A3"):
    alone[place].data_type = "e"
wb.save("errors.xlsx")
assert [c.data_type for c in openpyxl.load_workbook("errors.xlsx").active["B"]] == ["s", "e", "e"]
assert [[c.value for c in row] for row in openpyxl.load_workbook("errors.xlsx")["Only errors"].iter_rows()] == \
    [["Total", "Share"], ["#REF!", "#DIV/0!"], ["#N/A", None]]

# formulas.xlsx: formulas saved without their results, as openpyxl writes them (it calculates
# nothing): a column of them alone and one of a number and a formula. Read with data_only, as a
# reader of the saved results, openpyxl gives nothing for each.
wb = openpyxl.Workbook()
ws = wb.active
ws.append(["Name", "Total", "Twice"])
ws.append(["Ann", 5, "=B2*2"])
ws.append(["Bo", "=2+3", "=B3*2"])
wb.save("formulas.xlsx")
saved = openpyxl.load_workbook("formulas.xlsx", data_only=True).active
assert [[c.value for c in row] for row in saved.iter_rows()] == [["Name", "Total", "Twice"], ["Ann", 5, None],
                                                                  ["Bo", None, None]]
assert openpyxl.load_workbook("formulas.xlsx").active["C3"].value == "=B3*2"

# rows_back.xlsx: rows written out of order (1, 3, 2, and a cell of row 1 after them), as no
# writer seen does but a reader must still take; openpyxl places them by their references.
xlsx_with("rows_back.xlsx",
          '<?xml version="1.0"?><worksheet xmlns="' + MAIN + '"><sheetData>'
          '<row r="1"><c r="A1" t="inlineStr"><is><t>Code</t></is></c></row>'
          '<row r="3"><c r="A3" t="inlineStr"><is><t>OSL</t></is></c><c r="B3"><v>3</v></c></row>'
          '<row r="2"><c r="B2"><v>2</v></c><c r="A2" t="inlineStr"><is><t>AMS</t></is></c></row>'
          '<row r="1"><c r="B1" t="inlineStr"><is><t>Number</t></is></c></row>'
          '</sheetData></worksheet>', '<?xml version="1.0"?><sst xmlns="' + MAIN + '"/>', content_types=True)
back = openpyxl.load_workbook("rows_back.xlsx").active
assert [[c.value for c in row] for row in back.iter_rows()] == [["Code", "Number"], ["AMS", 2], ["OSL", 3]], \
    [[c.value for c in row] for row in back.iter_rows()]

# no_workbook.xlsx: a word processor's document under a workbook's name, a zip without
# xl/workbook.xml, which openpyxl refuses too.
with zipfile.ZipFile("no_workbook.xlsx", "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
    z.writestr("word/document.xml", '<?xml version="1.0"?><document/>')
try:
    openpyxl.load_workbook("no_workbook.xlsx")
    raise AssertionError("openpyxl read no_workbook.xlsx")
except (KeyError, OSError):
    pass

# lower_refs.xlsx: cell references with their column letters in lower case, as some writers put
# them, out of order within the row; openpyxl places each cell by its reference as written.
xlsx_with("lower_refs.xlsx",
          '<?xml version="1.0"?><worksheet xmlns="' + MAIN + '"><sheetData>'
          '<row r="1"><c r="a1" t="inlineStr"><is><t>Code</t></is></c><c r="b1" t="inlineStr"><is><t>Count</t></is>'
          '</c></row><row r="2"><c r="b2"><v>7</v></c><c r="a2" t="inlineStr"><is><t>AMS</t></is></c></row>'
          '<row r="3"><c r="aB3"><v>9</v></c><c r="A3" t="inlineStr"><is><t>OSL</t></is></c></row>'
          '</sheetData></worksheet>', '<?xml version="1.0"?><sst xmlns="' + MAIN + '"/>', content_types=True)
lower = openpyxl.load_workbook("lower_refs.xlsx").active
assert [[c.value for c in row] for row in lower.iter_rows(max_col=2)] == [["Code", "Count"], ["AMS", 7], ["OSL", None]]
assert lower["AB3"].value == 9
