-- Imports of numbered history whose counters are not raised yet (see backend/schema.sql):
-- the importer writes the mark before the rows and removes it after raising the
-- counters; the recovery pass at sign-in raises the counters of the marks left behind.

CREATE TABLE IF NOT EXISTS public.importaciones_pendientes (
  id uuid PRIMARY KEY,
  empresa_id uuid NOT NULL REFERENCES public.empresas (id) ON DELETE CASCADE,
  tipo text NOT NULL,
  created_at timestamptz DEFAULT now()
);

-- The access rule of every table of a company (0001_acceso.sql).
SELECT public._qx_regla_de_acceso('importaciones_pendientes');
