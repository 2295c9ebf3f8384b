* A small mixed-integer QP: an integer N (INTORG/INTEND block), a binary B
* that switches a semi-continuous S (S = 0 or 2 <= S <= 6) and a continuous Y.
*   minimise  (N - 2.6)^2 + (S - 1)^2 + 3 B + (Y - 4)^2
*   subject to  N + S + Y <= 7,  S - 6 B <= 0,  Y - N >= 0.5,  0 <= N <= 5,  0 <= Y <= 10
* Each term is at its own minimum at N = 3 (0.16), S = 0 with B = 0 (1; S >= 2
* needs B = 1 and costs at least 4) and Y = 4 (0), and that point is feasible:
* the optimum is N = 3, B = 0, S = 0, Y = 4 with objective 1.16. The
* relaxation's unconstrained minimiser (N = 2.6, S = 1, B = 1/6, Y = 4)
* violates the capacity row, so a search has work to do.
NAME          SMALL_MIQP
ROWS
 N  COST
 L  CAP
 L  LINK
 G  SPREAD
COLUMNS
    MARKER                 'MARKER'                 'INTORG'
    N         COST      -5.2           CAP       1.
    N         SPREAD    -1.
    MARKER                 'MARKER'                 'INTEND'
    B         COST      3.             LINK      -6.
    S         COST      -2.            CAP       1.
    S         LINK      1.
    Y         COST      -8.            CAP       1.
    Y         SPREAD    1.
RHS
    RHS       COST      -23.76         CAP       7.
    RHS       SPREAD    0.5
BOUNDS
 UP BND       N         5.
 BV BND       B
 LO BND       S         2.
 SC BND       S         6.
 UP BND       Y         10.
QUADOBJ
    N         N         2.
    S         S         2.
    Y         Y         2.
ENDATA
