// A request and grant handshake in five states with a synchronous,
// active-high reset and no initial value: the reset alone sets the state.
module handshake (
  input  wire clk,
  input  wire reset,
  input  wire req,
  input  wire done,
  output wire grant,
  output wire working
);
  localparam [2:0] IDLE = 3'd0, WAIT = 3'd1, GRANT = 3'd2, WORK = 3'd3, RELEASE = 3'd4;

  reg [2:0] state;

  always @(posedge clk)
    if (reset)
      state <= IDLE;
    else
      case (state)
        IDLE:    if (req) state <= WAIT;
        WAIT:    state <= GRANT;
        GRANT:   state <= req ? WORK : IDLE;
        WORK:    if (done) state <= RELEASE;
        RELEASE: if (!req) state <= IDLE;
        default: state <= IDLE;
      endcase

  assign grant   = state == GRANT;
  assign working = state == WORK && !done;
endmodule
