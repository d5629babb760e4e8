// Stand-in: World C's field.
