"""The parts of bench/player-bench.py: reading processes from outside, the X server, the
benchmark's media files and the players it is compared with."""
