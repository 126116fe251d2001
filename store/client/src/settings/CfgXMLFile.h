// One key of a settings or configuration file: a small XML file of key and value pairs,
// some values stored enciphered.
#ifndef RKWS_CFGXMLFILE_H
#define RKWS_CFGXMLFILE_H

#include "base/RKString.h"

class CfgXMLFile {
public:
    // Result codes of Read and Write.
    enum Result {
        kOk = 0,
        kEmptyKey = 1,
        kFileError = 2,    // the file could not be opened, read or written
        kNotFound = 3,     // empty file, no entries, or no such key
        kDamaged = 4,      // an enciphered value fails its length, check-digit or decryption test
        kCipherError = 5,  // a value could not be enciphered (nothing is written)
    };

    explicit CfgXMLFile(const RKString& path);
    virtual ~CfgXMLFile();

    int Read(const RKString& key, RKString& value, bool enciphered);
    int Write(const RKString& key, const RKString& value, bool encipher);
    // Whether the file holds settings as Read reads them: it reads and parses whole, with at least
    // one entry that has a key.
    bool HoldsSettings() const;

    // Stored form of an enciphered value: keyText + cipherText + 4 check digits.
    static RKString PackEncryptedValue(const RKString& cipherText, const RKString& keyText);
    // 0, or kDamaged when the stored text fails the length or check-digit test.
    static int UnPackEncryptedValue(const RKString& stored, RKString& keyText, RKString& cipherText);

private:
    RKString m_FileName;
};

#endif
