#!/usr/bin/python3
# Writes the encrypted xlsx workbooks the sheet tests read: a workbook written by openpyxl,
# encrypted as the format documents give Standard encryption (AES-128 in ECB, a SHA-1 key) and
# Agile encryption (AES-256 in CBC over 4,096-byte segments, SHA-512 keys), under Excel's
# built-in password "VelvetSweatshop" and, once, under another password, then put in a compound
# file by libgsf's writer. msoffcrypto-tool, an independent reader of the format, decrypts each
# with its password and must give back the workbook's own bytes, which openpyxl reads again.
# Run from this folder: /usr/bin/python3 make_encrypted.py
import base64
import hashlib
import hmac
import io
import struct

import gi
import msoffcrypto
import openpyxl
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

gi.require_version("Gsf", "1")
from gi.repository import Gsf  # noqa: E402

ROWS = [["Code", "City", "Count"], ["AMS", "Amsterdam", 42], ["ÖRE", "Örebro – 東京", 7.5]]
# Enough rows that the zip is longer than one 4,096-byte segment, so the IV changes on the way.
ROWS += [[f"R{n}", "row " * (n % 7 + 1), n] for n in range(400)]


def plain_workbook():
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Cities"
    for row in ROWS:
        sheet.append(row)
    out = io.BytesIO()
    book.save(out)
    return out.getvalue()


def aes(key, data, iv=None):
    mode = modes.CBC(iv) if iv else modes.ECB()
    enc = Cipher(algorithms.AES(key), mode).encryptor()
    return enc.update(data) + enc.finalize()


def padded(data, block=16):
    return data + b"\0" * (-len(data) % block)


def compound(path, streams):
    out = Gsf.OutputStdio.new(path)
    ole = Gsf.OutfileMSOle.new(out)
    for name, data in streams:
        child = ole.new_child(name, False)
        assert child.write(data)
        child.close()
    ole.close()


def standard(plain, password):
    salt = bytes(range(0x10, 0x20))
    h = hashlib.sha1(salt + password.encode("utf-16-le")).digest()
    for i in range(50000):
        h = hashlib.sha1(struct.pack("<I", i) + h).digest()
    h = hashlib.sha1(h + struct.pack("<I", 0)).digest()
    x1 = hashlib.sha1(bytes(b ^ 0x36 for b in h) + b"\x36" * 44).digest()
    x2 = hashlib.sha1(bytes(b ^ 0x5C for b in h) + b"\x5c" * 44).digest()
    key = (x1 + x2)[:16]
    verifier = bytes(range(0x40, 0x50))
    csp = "Microsoft Enhanced RSA and AES Cryptographic Provider\0".encode("utf-16-le")
    header = struct.pack("<8I", 0x24, 0, 0x660E, 0x8004, 128, 0x18, 0, 0) + csp
    info = (struct.pack("<HHI", 4, 2, 0x24) + struct.pack("<I", len(header)) + header + struct.pack("<I", 16) + salt +
            aes(key, verifier) + struct.pack("<I", 20) + aes(key, padded(hashlib.sha1(verifier).digest(), 32)))
    package = struct.pack("<Q", len(plain)) + aes(key, padded(plain))
    return info, package


def agile(plain, password):
    key_salt = bytes(range(0x20, 0x30))
    password_salt = bytes(range(0x30, 0x40))
    package_key = bytes(range(0x60, 0x80))
    spins = 100000
    h = hashlib.sha512(password_salt + password.encode("utf-16-le")).digest()
    for i in range(spins):
        h = hashlib.sha512(struct.pack("<I", i) + h).digest()

    def block_key(block):
        return hashlib.sha512(h + block).digest()[:32]

    verifier = bytes(range(0x50, 0x60))
    sealed_input = aes(block_key(bytes.fromhex("fea7d2763b4b9e79")), verifier, password_salt)
    sealed_value = aes(block_key(bytes.fromhex("d7aa0f6d3061344e")), hashlib.sha512(verifier).digest(), password_salt)
    sealed_key = aes(block_key(bytes.fromhex("146e0be7abacd0d6")), package_key, password_salt)

    sealed = b""
    for n, at in enumerate(range(0, len(plain), 4096)):
        iv = hashlib.sha512(key_salt + struct.pack("<I", n)).digest()[:16]
        sealed += aes(package_key, padded(plain[at:at + 4096]), iv)
    package = struct.pack("<Q", len(plain)) + sealed

    hmac_key = bytes(range(0x80, 0xC0))
    hmac_value = hmac.new(hmac_key, package, hashlib.sha512).digest()
    key_iv = hashlib.sha512(key_salt + bytes.fromhex("5fb2ad010cb9e1f6")).digest()[:16]
    value_iv = hashlib.sha512(key_salt + bytes.fromhex("a0677f02b22c8433")).digest()[:16]

    def b64(data):
        return base64.b64encode(data).decode()

    xml = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
        '<encryption xmlns="http://schemas.microsoft.com/office/2006/encryption" '
        'xmlns:p="http://schemas.microsoft.com/office/2006/keyEncryptor/password">'
        f'<keyData saltSize="16" blockSize="16" keyBits="256" hashSize="64" cipherAlgorithm="AES" '
        f'cipherChaining="ChainingModeCBC" hashAlgorithm="SHA512" saltValue="{b64(key_salt)}"/>'
        f'<dataIntegrity encryptedHmacKey="{b64(aes(package_key, hmac_key, key_iv))}" '
        f'encryptedHmacValue="{b64(aes(package_key, hmac_value, value_iv))}"/>'
        '<keyEncryptors><keyEncryptor uri="http://schemas.microsoft.com/office/2006/keyEncryptor/password">'
        f'<p:encryptedKey spinCount="{spins}" saltSize="16" blockSize="16" keyBits="256" hashSize="64" '
        f'cipherAlgorithm="AES" cipherChaining="ChainingModeCBC" hashAlgorithm="SHA512" '
        f'saltValue="{b64(password_salt)}" encryptedVerifierHashInput="{b64(sealed_input)}" '
        f'encryptedVerifierHashValue="{b64(sealed_value)}" encryptedKeyValue="{b64(sealed_key)}"/>'
        '</keyEncryptor></keyEncryptors></encryption>')
    info = struct.pack("<HHI", 4, 4, 0x40) + xml.encode()
    return info, package


plain = plain_workbook()
for file, encrypt, password in (("standard_built_in.xlsx", standard, "VelvetSweatshop"),
                                ("agile_built_in.xlsx", agile, "VelvetSweatshop"),
                                ("agile_own_password.xlsx", agile, "secret")):
    info, package = encrypt(plain, password)
    compound(file, [("EncryptionInfo", info), ("EncryptedPackage", package)])
    with open(file, "rb") as f:
        office = msoffcrypto.OfficeFile(f)
        office.load_key(password=password)
        out = io.BytesIO()
        office.decrypt(out)
    assert out.getvalue() == plain, file
    sheet = openpyxl.load_workbook(io.BytesIO(out.getvalue())).active
    assert [list(r) for r in sheet.iter_rows(values_only=True)] == ROWS, file
