#pragma once
// "/opciones/declaracion-responsable": the responsible declaration of the invoicing
// system (article 15 of RD 1007/2023), read-only, with a button that copies its plain
// text to the clipboard. The system's name, its identifier and whether it works only
// as VERI*FACTU are the values the registration XML sends; the producer's data are
// installation settings (AjustesArranque). Touches no company data.

#include "sesion/contexto_app.h"
#include "sesion/router/rutas.h"

#include <QWidget>

class QAbstractButton;
class QLabel;

namespace qx {

class DeclaracionResponsableScreen : public QWidget {
    Q_OBJECT
public:
    explicit DeclaracionResponsableScreen(ContextoApp &app, QWidget *parent = nullptr);

    // One item of the page: its letter ("" for the annex), title and value.
    struct Seccion {
        QString letra;
        QString titulo;
        QString valor;
    };
    // The items a) to l), for a version text ("" while unknown: shown as "···").
    static QList<Seccion> secciones(const AjustesArranque &ajustes, const QString &version);
    // The plain-text declaration copied to the clipboard, every line ended by "\n".
    static QString textoCompleto(const AjustesArranque &ajustes, const QString &version);

    static inline const char *const kSinVersion = "\u00B7\u00B7\u00B7";
    static constexpr QLatin1StringView kRutaSinHistoria = rutas::kOpcionesModulos;

    QString version() const { return version_; }
    QAbstractButton *botonVolver() const { return volver_; }
    QAbstractButton *botonCopiar() const { return copiar_; }

    void copiar();

private:
    void setVersion(const QString &version);

    ContextoApp &app_;
    QString version_;  // "" until known
    QAbstractButton *volver_ = nullptr;
    QAbstractButton *copiar_ = nullptr;
    QLabel *valorVersion_ = nullptr;       // item c)
    QLabel *valorCumplimiento_ = nullptr;  // item k)
};

}  // namespace qx
