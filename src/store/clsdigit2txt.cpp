/*
 * Holds a digit entry as an array with the newest digit in cell 0 and builds the number text from
 * it on demand.
 */
#include "clsdigit2txt.h"

namespace qz {

ClsDigit2Txt::ClsDigit2Txt() { Clear(); }

void ClsDigit2Txt::Clear()
{
    cima_ = -1;
    celle_.fill(QLatin1Char('0'));
}

void ClsDigit2Txt::Add(const QString& Carattere)
{
    if (Carattere.size() != 1 || Carattere[0] < QLatin1Char('0') || Carattere[0] > QLatin1Char('9'))
        return;
    if (cima_ >= MaxCifre - 1)
        return; // full: the entry stays as it is
    ++cima_;
    for (int k = cima_; k >= 1; --k)
        celle_[k] = celle_[k - 1];
    celle_[0] = Carattere[0];
}

void ClsDigit2Txt::SetImporto(const QString& Testo)
{
    if (Testo.isEmpty())
        return;
    Clear();
    for (const QChar c : Testo) {
        if (c != QLatin1Char(',') && c != QLatin1Char('.'))
            Add(QString(c));
    }
}

QString ClsDigit2Txt::GetTesto() const
{
    const int d = numeroDecimali_ > 0 ? numeroDecimali_ : 0;
    QString intera;
    // With two decimals and only 5 entered, cima_ is 0 and d is 2, so the loop starts at cell 2,
    // still '0' from Clear(), and the text reads 0, separator, 05.
    for (int k = std::max(cima_, d); k >= d; --k)
        intera += cella(k);
    if (d == 0)
        return intera;
    QString decimali;
    for (int k = d - 1; k >= 0; --k)
        decimali += cella(k);
    return intera + separatoreDecimali_ + decimali;
}

} // namespace qz
