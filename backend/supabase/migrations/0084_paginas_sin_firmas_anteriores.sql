-- The page procedures of the histories keep only today's argument lists. Their first
-- release had no p_antes_numero; CREATE OR REPLACE with the longer list made a second
-- procedure of the same name beside the first, which an upgraded database kept and a new
-- one never had (and a call without that argument was ambiguous). Every procedure of
-- those names whose arguments are not today's is dropped, whatever list it has.
DO $$
DECLARE
  f record;
BEGIN
  FOR f IN
    SELECT p.oid::regprocedure AS firma FROM pg_catalog.pg_proc p
     WHERE p.pronamespace = 'public'::regnamespace
       AND p.proname IN ('pagina_tickets', 'pagina_documentos')
       AND p.oid NOT IN (
         'public.pagina_tickets(uuid, timestamptz, timestamptz, text, text, timestamptz, uuid, '
         'integer, boolean, text)'::regprocedure,
         'public.pagina_documentos(uuid, text, timestamptz, timestamptz, text, boolean, text, '
         'timestamptz, uuid, integer, boolean, text)'::regprocedure)
  LOOP
    EXECUTE format('DROP FUNCTION %s', f.firma);
  END LOOP;
END
$$;
