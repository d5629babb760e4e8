// Stand-in: the sphere tracer.
