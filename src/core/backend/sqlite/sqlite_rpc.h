#pragma once
// The RPCs the embedded backend offers from the start: the numbering counters.

namespace qx {
class SqliteBackend;
}

namespace qx::sqlite {

// Registers consumir_numero and consumir_numero_serie.
void registrarRpcsIncorporadas(SqliteBackend &backend);

}  // namespace qx::sqlite
