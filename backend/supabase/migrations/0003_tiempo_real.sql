-- The realtime feeds: the tables whose changes the program follows (row streams of the
-- lists, the till, the staff, the kitchen and the workshop) join Supabase's
-- publication, which is created when the project has none yet.
DO $$
DECLARE
  t text;
  todas boolean;
BEGIN
  SELECT p.puballtables INTO todas FROM pg_catalog.pg_publication p WHERE p.pubname = 'supabase_realtime';
  IF NOT FOUND THEN
    CREATE PUBLICATION supabase_realtime;
    todas := false;
  END IF;
  -- A publication of all tables already carries them.
  IF todas THEN
    RETURN;
  END IF;
  FOREACH t IN ARRAY ARRAY['clientes', 'productos', 'familias', 'series', 'empleados', 'cajas',
                           'cocina_mesas', 'cocina_pedidos', 'tickets_comandero',
                           'reparaciones', 'pedidos_citas']
  LOOP
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_publication_tables pt
                    WHERE pt.pubname = 'supabase_realtime' AND pt.schemaname = 'public' AND pt.tablename = t) THEN
      EXECUTE format('ALTER PUBLICATION supabase_realtime ADD TABLE public.%I', t);
    END IF;
  END LOOP;
END
$$;

-- The print stations act on updates and deletes of the kitchen rows: those changes
-- carry the whole row (its company included, which the feed filters on), not just the
-- key.
ALTER TABLE public.cocina_mesas REPLICA IDENTITY FULL;
ALTER TABLE public.cocina_pedidos REPLICA IDENTITY FULL;
ALTER TABLE public.tickets_comandero REPLICA IDENTITY FULL;
