#pragma once
// A temporary program folder holding copies of the built RASTEL (and, when
// asked, PIXPACK), with the files around it that a run may or may not touch.
#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace rasteltest {

struct Esecuzione {
    int codice = -1;
    bool terminato = false;
    QByteArray uscita;   // standard output and error together
};

class Installazione {
public:
    // The program folder is <temporary>/PROG; <temporary> itself stands for
    // "outside the program folder".
    explicit Installazione(bool conPixpack = true);
    QString cartella() const { return cartella_; }
    QString fuori() const { return radice_.path(); }
    QString file(const QString& nome) const { return cartella_ + "/" + nome; }

    void scrivi(const QString& nome, const QByteArray& byte) const;
    QByteArray leggi(const QString& nome) const;
    bool esiste(const QString& nome) const;
    void scriviImmagine(const QString& nome, const QImage& immagine, const char* formato) const;

    // Runs the real program with this argument vector and waits for its end;
    // comeNobody: as the unprivileged account 65534 (the caller must be root
    // and open the folders to it).
    Esecuzione esegui(const QStringList& argomenti, bool comeNobody = false) const;

    // Every file under the program folder but the programs themselves and
    // the hand-over folder, with its content; and the same outside it.
    QMap<QString, QByteArray> fotografia() const;
    QMap<QString, QByteArray> fotografiaFuori() const;

private:
    QTemporaryDir radice_;
    QString cartella_;
};

// A picture of one colour.
QImage tinta(int w, int h, QColor colore, QImage::Format formato = QImage::Format_RGB32);

} // namespace rasteltest
