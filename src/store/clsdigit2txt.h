#pragma once
// Cash-register entry: each digit enters at the right, the digits already
// entered move one place up and the decimal places stay fixed, so 1, 2, 3, 4
// with two decimals and "," reads 12,34.
#include <QString>
#include <array>
#include <cstdint>

namespace qz {

class ClsDigit2Txt {
public:
    // The entry holds at most this many digits; a further digit is ignored.
    static constexpr int MaxCifre = 101;

    ClsDigit2Txt();

    int16_t NumeroDecimali() const { return numeroDecimali_; }
    void setNumeroDecimali(int16_t v) { numeroDecimali_ = v; }
    QString SeparatoreDecimali() const { return separatoreDecimali_; }
    void setSeparatoreDecimali(const QString& v) { separatoreDecimali_ = v; }
    // Group size and separator are kept for the caller; they do not change the text.
    int16_t CifreRaggruppate() const { return cifreRaggruppate_; }
    void setCifreRaggruppate(int16_t v) { cifreRaggruppate_ = v; }
    QString SeparatoreRaggruppate() const { return separatoreRaggruppate_; }
    void setSeparatoreRaggruppate(const QString& v) { separatoreRaggruppate_ = v; }

    // Replaces the entry by the digits of a text ("," and "." skipped, other
    // non-digits dropped); an empty text leaves the entry as it is.
    void SetImporto(const QString& Testo);
    // Enters one digit; anything but exactly one of "0".."9" is ignored.
    void Add(const QString& Carattere);
    void Clear();
    // The entry as a number text: at least one whole digit, then the
    // separator and exactly NumeroDecimali decimals.
    QString GetTesto() const;

private:
    QChar cella(int k) const { return k >= 0 && k < MaxCifre ? celle_[k] : QLatin1Char('0'); }

    int16_t numeroDecimali_ = 0;
    QString separatoreDecimali_;
    int16_t cifreRaggruppate_ = 0;
    QString separatoreRaggruppate_;
    std::array<QChar, MaxCifre> celle_; // cell 0 = lowest place
    int cima_ = -1;                     // highest cell holding an entered digit
};

} // namespace qz
