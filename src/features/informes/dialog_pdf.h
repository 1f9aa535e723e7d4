#pragma once
// Small pieces the sales-history screens share: the header row with its back arrow,
// the PDF dialog (a preview with save and print), a pill label, and the texts of
// amounts and dates.

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace qx {

class AppRouter;
class BarraPagina;
struct Ticket;

// The Spanish (Spain) locale, for month and weekday names.
const QLocale &es();
// The round violet "Z" badge of a closing, `lado` pixels wide.
QLabel *badgeZ(QWidget *p, int lado);
// "color:…;" with the text colour of the look in force at 60 %.
QString estiloAtenuado();
// "Efectivo": first letter upper-cased.
QString capitalizar(const QString &texto);
// The state badge of a ticket: "Rectificado", "Anulado", "Rectificativo" or "Cobrado".
QString textoEstadoTicket(const Ticket &t);
QColor colorEstadoTicket(const Ticket &t);
// The colour of a payment method, in the shade that reads as text on the look's pages.
QColor colorMetodo(const std::string &metodo);

// The header of a screen and the column under it: the screens' bar across the whole
// width at the top of `pantalla`, with its back arrow (back through the router, to
// `rutaVolver` with no page below), the title and the divider under it; the body keeps
// the page's margins. The caller adds to the bar's row and fills the body.
struct CabeceraInforme {
    BarraPagina *barra;
    QVBoxLayout *cuerpo;
};
CabeceraInforme crearCabecera(QWidget *pantalla, AppRouter &router, const QString &rutaVolver,
                              const QString &titulo);

// A freshly made PDF with its save and print actions; failures of either are shown as
// a notice and leave it open.
class DialogPdf : public QWidget {
public:
    // "Imprimir": prints and tells how it went over `sobre` (the dialog; null once it
    // has closed).
    using Accion = std::function<QCoro::Task<void>(QPointer<QWidget> sobre)>;
    // "Guardar PDF": answers the file written, which the dialog then tells.
    using Guardar = std::function<QCoro::Task<QString>()>;
    // Opens the dialog over `padre` and completes when it closes.
    static QCoro::Task<void> mostrar(QWidget *padre, QString numero, QString subtitulo,
                                     QByteArray pdf, Guardar guardar, Accion imprimir);
};

}  // namespace qx
