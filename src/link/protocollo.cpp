/*
 * Builds the byte strings sent to a scale and makes the two basic tests on its answers. Field
 * encoders turn numbers and texts into bytes, and the frame functions join them behind a type byte
 * and close with CR LF. Nothing here sends or keeps state, so the caller queues or sends the
 * result.
 */
#include "protocollo.h"

#include <cmath>

#include "cp1252.h"

namespace qz {

const QByteArray ESITO_OK = QByteArrayLiteral("OK\r\n");

// Looks at the first two bytes alone, so "E1" counts even without its CR LF, while "E5" does not.
bool ESITO_ERRORE(const QByteArray& risposta)
{
    return risposta.size() >= 2 && risposta[0] == 'E' && risposta[1] >= '0' && risposta[1] <= '4';
}


bool RISPOSTA_COMPLETA(const QByteArray& risposta) { return risposta.contains("\r\n"); }

namespace protocollo {

const QByteArray CRLF = QByteArrayLiteral("\r\n");

QByteArray numeroZeri(double valore, int cifre)
{
    // std::round rounds halves away from zero, as the scales expect.
    double r = std::round(valore);
    // NaN and infinity would print as letters; they become zeros instead.
    if (!std::isfinite(r))
        r = 0;
    const bool negativo = r < 0;
    QByteArray cifreTesto = QByteArray::number(std::fabs(r), 'f', 0);
    // Padding counts digits before the sign goes on: -5 with cifre 3 gives "-005", four bytes.
    if (cifreTesto.size() < cifre)
        cifreTesto.prepend(QByteArray(cifre - cifreTesto.size(), '0'));
    if (negativo)
        cifreTesto.prepend('-');
    return cifreTesto;
}

QByteArray numero(qint64 valore) { return QByteArray::number(valore); }

QByteArray unByte(qint64 valore)
{
    if (valore < 0 || valore > 255)
        valore = 0;
    return QByteArray(1, static_cast<char>(static_cast<unsigned char>(valore)));
}

static QByteArray adatta(const QString& testo, int n, char riempi)
{
    // Converted first, so that n counts the bytes sent.
    QByteArray b = toCp1252(testo);
    if (b.size() > n)
        b.truncate(n);
    else if (b.size() < n)
        b.append(QByteArray(n - b.size(), riempi));
    return b;
}

QByteArray testoSpazi(const QString& testo, int n) { return adatta(testo, n, ' '); }
QByteArray testoZeri(const QString& testo, int n) { return adatta(testo, n, '\0'); }

char carattereRiga(int riga) { return static_cast<char>('0' + riga); }

// Codes must stay within 0 to 999999, or the key outgrows its 6 bytes and shifts the op letter
// behind it.
QByteArray chiave(qint64 codice) { return numeroZeri(static_cast<double>(codice), 6); }

QByteArray frameRecord(uint8_t tipo, uint8_t sub, qint64 codice, char op, const QByteArray& payload)
{
    QByteArray m;
    m.reserve(12 + payload.size());
    m.append(static_cast<char>(tipo));
    m.append(static_cast<char>(sub));
    m.append(chiave(codice));
    m.append(op);
    m.append(payload);
    m.append(CRLF);
    return m;
}

// No record key here: indice goes in unpadded, as with the "03" RICHIESTA_BILANCIA passes for n 5.
QByteArray frameImpostazione(uint8_t tipo, uint8_t sub, char op, const QByteArray& indice,
                             const QByteArray& payload)
{
    QByteArray m;
    m.append(static_cast<char>(tipo));
    m.append(static_cast<char>(sub));
    m.append(op);
    m.append(indice);
    m.append(payload);
    m.append(CRLF);
    return m;
}

QByteArray frameTestoFisso(uint8_t tipo, int riga, const QByteArray& testo)
{
    QByteArray m;
    m.append(static_cast<char>(tipo));
    m.append(carattereRiga(riga));
    m.append(OP_SCRIVI);
    m.append(testo);
    m.append(CRLF);
    return m;
}

QByteArray comandoBreve(char comando) { return QByteArray(1, comando); }

} // namespace protocollo
} // namespace qz
