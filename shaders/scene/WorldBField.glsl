// Stand-in: World B's field.
