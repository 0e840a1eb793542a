#pragma once
// The database verify window: walks every PLU table of the database file on
// a connection of its own and counts the out-of-range values; lists each
// field it would repair with what it holds, asks once, and repairs them all
// or none (the old values go to the operations log); then walks the recipe
// tables without changing them. Shown modally; the walk starts 300 ms after
// the window opens.
#include <QDialog>
#include <QList>
#include <QVariant>
#include <cstdint>

#include "cprogbar.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace qz {

namespace db { class Database; }

class FrmCHECKDB : public QDialog {
    Q_OBJECT
public:
    explicit FrmCHECKDB(QWidget* owner = nullptr);
    ~FrmCHECKDB() override;

    int32_t errori() const { return errori_; }
    bool inCorso() const { return inCorso_; }
    bool finito() const { return finito_; }
    QString messaggio() const;
    QPushButton* bottoneStop() const { return btStop_; }
    QPushButton* bottoneChiudi() const { return btExit_; }
    QWidget* sfondoBarra() const { return picSfondo_; }
    // Pause after each row (50 ms); tests may shorten it.
    void setPausaRiga(int ms) { pausaMs_ = ms; }

signals:
    // Emitted once the walk has ended (completed, stopped or failed).
    void verificaTerminata();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

public slots:
    void reject() override;

private:
    void esegui();
    // One field to repair: where, what it holds, what it would become.
    struct Riparazione {
        QString tabella;
        QVariant cod;
        QString campo;
        QVariant vecchio;
        QVariant nuovo;
        QString descrizione() const;
    };
    void verificaPlu(db::Database& db, const QString& tabella);
    bool chiediRiparazione();
    void ripara(db::Database& db);
    void scorriRicette(db::Database& db, const QString& tabella);
    void passo();

    QLabel* label4_ = nullptr;
    QLabel* modbil_ = nullptr;
    QLabel* mess_ = nullptr;
    QPlainTextEdit* elenco_ = nullptr;
    QWidget* picSfondo_ = nullptr;
    QWidget* picProgBar_ = nullptr;
    QPushButton* btStop_ = nullptr;
    QPushButton* btExit_ = nullptr;
    QTimer* timer1_ = nullptr;
    CProgBar barra_;

    QList<Riparazione> daRiparare_;
    int32_t errori_ = 0;
    bool stop_ = false;
    bool inCorso_ = false;
    bool finito_ = false;
    bool avviato_ = false;
    bool chiudiDopo_ = false;
    int pausaMs_ = 50;
};

} // namespace qz
