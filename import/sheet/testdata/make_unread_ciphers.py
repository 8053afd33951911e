#!/usr/bin/python3
# Writes xlsx workbooks encrypted under a password with a cipher or hash the format allows but the
# readers do not have (DES, 3DES, RC2, MD5, RC4 under Standard encryption), as the format documents
# lay out their EncryptionInfo, in a compound file by libgsf's writer. Their packages are not
# decrypted by any reader here, so they hold bytes of the right length only; msoffcrypto-tool, an
# independent reader of the format, must read each one's EncryptionInfo as the kind it is.
# Run from this folder: /usr/bin/python3 make_unread_ciphers.py
import base64
import io
import struct

import gi
import msoffcrypto

gi.require_version("Gsf", "1")
from gi.repository import Gsf  # noqa: E402


def compound(path, streams):
    out = Gsf.OutputStdio.new(path)
    ole = Gsf.OutfileMSOle.new(out)
    for name, data in streams:
        child = ole.new_child(name, False)
        assert child.write(data)
        child.close()
    ole.close()


def b64(data):
    return base64.b64encode(data).decode()


PACKAGE = struct.pack("<Q", 4096) + bytes(4096)


def agile(cipher, chaining, hash_name, key_bits, block, hash_size):
    def key(tag, extra):
        return (f'<{tag} saltSize="16" blockSize="{block}" keyBits="{key_bits}" hashSize="{hash_size}" '
                f'cipherAlgorithm="{cipher}" cipherChaining="{chaining}" hashAlgorithm="{hash_name}" '
                f'saltValue="{b64(bytes(range(16)))}"{extra}/>')
    sealed = b64(bytes(range(32)))
    xml = (
        '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'
        '<encryption xmlns="http://schemas.microsoft.com/office/2006/encryption" '
        'xmlns:p="http://schemas.microsoft.com/office/2006/keyEncryptor/password">'
        + key("keyData", "") +
        f'<dataIntegrity encryptedHmacKey="{sealed}" encryptedHmacValue="{sealed}"/>'
        '<keyEncryptors><keyEncryptor uri="http://schemas.microsoft.com/office/2006/keyEncryptor/password">'
        + key("p:encryptedKey", f' spinCount="100000" encryptedVerifierHashInput="{sealed}" '
              f'encryptedVerifierHashValue="{sealed}" encryptedKeyValue="{sealed}"') +
        '</keyEncryptor></keyEncryptors></encryption>')
    return struct.pack("<HHI", 4, 4, 0x40) + xml.encode()


def standard(algorithm, hash_id, key_bits):
    csp = "Microsoft Enhanced RSA and AES Cryptographic Provider\0".encode("utf-16-le")
    header = struct.pack("<8I", 0x24, 0, algorithm, hash_id, key_bits, 0x18, 0, 0) + csp
    verifier = struct.pack("<I", 16) + bytes(16) + bytes(16) + struct.pack("<I", 20) + bytes(32)
    return struct.pack("<HHII", 4, 2, 0x24, len(header)) + header + verifier


workbooks = [
    ("agile_des.xlsx", agile("DES", "ChainingModeCBC", "SHA1", 64, 8, 20), "agile"),
    ("agile_md5.xlsx", agile("AES", "ChainingModeCBC", "MD5", 128, 16, 16), "agile"),
    ("agile_cfb.xlsx", agile("AES", "ChainingModeCFB", "SHA512", 256, 16, 64), "agile"),
    ("standard_rc4.xlsx", standard(0x6801, 0x8004, 128), "standard"),
    ("standard_md5.xlsx", standard(0x660E, 0x8003, 128), "standard"),
]
for file, info, kind in workbooks:
    compound(file, [("EncryptionInfo", info), ("EncryptedPackage", PACKAGE)])
    with open(file, "rb") as f:
        office = msoffcrypto.OfficeFile(f)
        assert office.is_encrypted(), file
        assert office.type == kind, (file, office.type)
