/*
 * Checks the texts under which three state enumerations are stored: ticket, collection and
 * sending. Each row names an enumeration, a text and the expected state as an integer, so a single
 * table covers three unrelated types. The text is read to a state and that state is written back,
 * which tests both directions at once.
 */
#include "shared/models/estados.h"

#include <QTest>

using qx::EstadoCobro;
using qx::EstadoEnvio;
using qx::EstadoTicket;

namespace {

// The state `texto` names in the enumeration `tipo`, as its number (-1 for none), and
// the text that state is written back as ("" for none).
template <typename Estado> std::pair<int, QString> leerYEscribir(const QString &texto) {
    // The enumeration has to be given explicitly because it cannot be deduced from a text
    // argument.
    const auto estado = qx::desdeTexto<Estado>(texto.toStdString());
    if (!estado) return {-1, QString()};
    const std::string_view vuelta = qx::texto(*estado);
    // A string_view need not end in a null character, so its length is passed along with the
    // pointer.
    return {int(*estado), QString::fromUtf8(vuelta.data(), qsizetype(vuelta.size()))};
}

// Turns the enumeration's name, known only at run time, into a template argument. A name other
// than "ticket" or "cobro" is treated as the sending state, so a new enumeration needs its own
// branch.
std::pair<int, QString> leerYEscribir(const QString &tipo, const QString &texto) {
    if (tipo == QLatin1String("ticket")) return leerYEscribir<EstadoTicket>(texto);
    if (tipo == QLatin1String("cobro")) return leerYEscribir<EstadoCobro>(texto);
    return leerYEscribir<EstadoEnvio>(texto);
}

}  // namespace

class TestEstados : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every stored text reads as its own state and is written back unchanged; a text
    // of another enumeration, another spelling or another case reads as none.
    void idaYVuelta_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("estado");
        QTest::newRow("ticket cobrado") << "ticket"
                                        << "cobrado" << int(EstadoTicket::cobrado);
        QTest::newRow("ticket rectificado") << "ticket"
                                            << "rectificado" << int(EstadoTicket::rectificado);
        QTest::newRow("ticket anulado") << "ticket"
                                        << "anulado" << int(EstadoTicket::anulado);
        // "pendiente" is valid for collection and for sending, but a ticket has no such state, so
        // the same text depends on the enumeration asked for.
        QTest::newRow("ticket con estado de cobro") << "ticket"
                                                    << "pendiente" << -1;
        QTest::newRow("ticket en mayusculas") << "ticket"
                                              << "Cobrado" << -1;
        QTest::newRow("ticket vacio") << "ticket"
                                      << "" << -1;

        QTest::newRow("cobro pendiente") << "cobro"
                                         << "pendiente" << int(EstadoCobro::pendiente);
        QTest::newRow("cobro parcial") << "cobro"
                                       << "parcial" << int(EstadoCobro::parcial);
        QTest::newRow("cobro cobrado") << "cobro"
                                       << "cobrado" << int(EstadoCobro::cobrado);
        QTest::newRow("cobro devuelta") << "cobro"
                                        << "devuelta" << int(EstadoCobro::devuelta);
        QTest::newRow("cobro con estado de ticket") << "cobro"
                                                    << "rectificado" << -1;
        // The text is not trimmed: one trailing space is enough for it to match no state.
        QTest::newRow("cobro con espacio") << "cobro"
                                           << "cobrado " << -1;

        QTest::newRow("envio no aplica") << "envio"
                                         << "no_aplica" << int(EstadoEnvio::noAplica);
        QTest::newRow("envio pendiente") << "envio"
                                         << "pendiente" << int(EstadoEnvio::pendiente);
        QTest::newRow("envio enviando") << "envio"
                                        << "enviando" << int(EstadoEnvio::enviando);
        QTest::newRow("envio reintentando") << "envio"
                                            << "reintentando" << int(EstadoEnvio::reintentando);
        QTest::newRow("envio aceptada") << "envio"
                                        << "aceptada" << int(EstadoEnvio::aceptada);
        QTest::newRow("envio rechazada") << "envio"
                                         << "rechazada" << int(EstadoEnvio::rechazada);
        // The enumerator is called noAplica but its stored text is "no_aplica", and only the
        // stored text is accepted.
        QTest::newRow("envio con el nombre del valor") << "envio"
                                                       << "noAplica" << -1;
        QTest::newRow("envio en masculino") << "envio"
                                            << "aceptado" << -1;
    }
    void idaYVuelta() {
        QFETCH(QString, tipo);
        QFETCH(QString, texto);
        QFETCH(int, estado);
        const auto [leido, escrito] = leerYEscribir(tipo, texto);
        QCOMPARE(leido, estado);
        // A negative number stands for "no state", which works as long as no enumerator has a
        // negative value. For a recognised text, the result must equal the input exactly.
        QCOMPARE(escrito, estado < 0 ? QString() : texto);
    }
};

// Runs the slots without a GUI; the generated .moc code follows because the Q_OBJECT class is
// defined in this .cpp file.
QTEST_GUILESS_MAIN(TestEstados)
#include "test_estados.moc"
