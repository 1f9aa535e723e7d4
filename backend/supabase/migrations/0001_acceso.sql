-- Who reads and writes what. An account works only on the rows of its own company:
-- the company of its employee row (empleados.id is the account's user id). Accounts
-- that bypass row security (service_role) see everything; anon sees nothing.

-- The company of the signed-in account, or null when the account has no employee row.
-- SECURITY DEFINER so that the policy of empleados can call it without recursing into
-- itself; search_path is empty so every name below is qualified.
CREATE OR REPLACE FUNCTION public.mi_empresa_id()
RETURNS uuid
LANGUAGE sql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
  SELECT e.empresa_id FROM public.empleados e WHERE e.id = auth.uid()
$$;

REVOKE ALL ON FUNCTION public.mi_empresa_id() FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.mi_empresa_id() TO authenticated, service_role;

-- The access rule of one table: row security on, nothing for anon, the full set of
-- statements for service_role, and for authenticated at most the four statements
-- PostgREST issues (never TRUNCATE, which would skip row security):
-- * a table with empresa_id: the rows of the caller's company, reading and writing;
-- * empresas: the caller's own company, read only (companies are registered outside
--   the program);
-- * app_version: every row, read only;
-- * a table written only by procedures (which run as their owner): the rows of the
--   caller's company, read only;
-- * a table reached only through procedures: nothing.
-- Answers false for a table that fits none of these (it is left closed to every
-- account). Every migration that creates a table calls it for that table, so a database
-- brought up to date ends with the same rules as one installed afresh.
CREATE OR REPLACE FUNCTION public._qx_regla_de_acceso(p_tabla text)
RETURNS boolean
LANGUAGE plpgsql
VOLATILE
SET search_path = ''
AS $$
DECLARE
  -- The VeriFactu chain grows only through its trigger; numbers are reserved and
  -- tickets added to the till only by the numbering and till procedures.
  lectura_de_empresa constant text[] := ARRAY['verifactu_cadena', 'numeros_reservados',
                                              'caja_tickets'];
  -- The certificate and its key are read only by get_verifactu_certs; the tracking
  -- page's attempt counts only by its procedures.
  solo_procedimientos constant text[] := ARRAY['verifactu_certificados', 'seguimiento_intentos'];
  v_de_empresa boolean;
BEGIN
  SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_attribute a
                  WHERE a.attrelid = format('public.%I', p_tabla)::regclass
                    AND a.attname = 'empresa_id' AND NOT a.attisdropped)
    INTO v_de_empresa;
  EXECUTE format('ALTER TABLE public.%I ENABLE ROW LEVEL SECURITY', p_tabla);
  EXECUTE format('REVOKE ALL ON public.%I FROM PUBLIC, anon, authenticated', p_tabla);
  EXECUTE format('GRANT ALL ON public.%I TO service_role', p_tabla);
  EXECUTE format('DROP POLICY IF EXISTS empresa_propia ON public.%I', p_tabla);

  IF p_tabla = ANY (solo_procedimientos) THEN
    RETURN true;
  ELSIF p_tabla = 'empresas' THEN
    GRANT SELECT ON public.empresas TO authenticated;
    CREATE POLICY empresa_propia ON public.empresas FOR SELECT TO authenticated
      USING (id = (SELECT public.mi_empresa_id()));
  ELSIF p_tabla = 'app_version' THEN
    GRANT SELECT ON public.app_version TO authenticated;
    DROP POLICY IF EXISTS lectura ON public.app_version;
    CREATE POLICY lectura ON public.app_version FOR SELECT TO authenticated USING (true);
  ELSIF v_de_empresa AND p_tabla = ANY (lectura_de_empresa) THEN
    EXECUTE format('GRANT SELECT ON public.%I TO authenticated', p_tabla);
    EXECUTE format('CREATE POLICY empresa_propia ON public.%I FOR SELECT TO authenticated'
                   ' USING (empresa_id = (SELECT public.mi_empresa_id()))', p_tabla);
  ELSIF v_de_empresa THEN
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON public.%I TO authenticated', p_tabla);
    EXECUTE format('CREATE POLICY empresa_propia ON public.%I FOR ALL TO authenticated'
                   ' USING (empresa_id = (SELECT public.mi_empresa_id()))'
                   ' WITH CHECK (empresa_id = (SELECT public.mi_empresa_id()))', p_tabla);
  ELSE
    RETURN false;
  END IF;
  RETURN true;
END
$$;

REVOKE ALL ON FUNCTION public._qx_regla_de_acceso(text) FROM PUBLIC, anon, authenticated;

-- Every table of the schema. A table that fits no rule would be closed to every account
-- by accident; the migration stops instead, so the omission is noticed.
DO $$
DECLARE
  t record;
  sin_regla text[] := '{}';
BEGIN
  FOR t IN
    SELECT c.relname
      FROM pg_catalog.pg_class c
      JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
     WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p')
     ORDER BY c.relname
  LOOP
    IF NOT public._qx_regla_de_acceso(t.relname) THEN
      sin_regla := sin_regla || t.relname::text;
    END IF;
  END LOOP;

  IF cardinality(sin_regla) > 0 THEN
    RAISE EXCEPTION 'Tablas sin regla de acceso: %', array_to_string(sin_regla, ', ')
      USING HINT = 'Añada la columna empresa_id o una regla en 0001_acceso.sql';
  END IF;
END
$$;
