// Recognises the serial pattern 1101, overlaps included: `found` is 1 in
// the cycle whose input completes it (a function of the state and the
// input), `busy` whenever part of the pattern has been seen. The states are
// encoded by hand, and the initial value gives the initial state.
module detector (
  input  wire clk,
  input  wire bit_in,
  output wire found,
  output wire busy
);
  localparam [2:0] IDLE = 3'b001, SEEN_1 = 3'b010, SEEN_11 = 3'b100, SEEN_110 = 3'b111;

  reg [2:0] state;
  initial state = IDLE;

  always @(posedge clk)
    case (state)
      IDLE:     state <= bit_in ? SEEN_1 : IDLE;
      SEEN_1:   state <= bit_in ? SEEN_11 : IDLE;
      SEEN_11:  state <= bit_in ? SEEN_11 : SEEN_110;
      SEEN_110: state <= bit_in ? SEEN_1 : IDLE;
      default:  state <= IDLE;
    endcase

  assign found = state == SEEN_110 && bit_in;
  assign busy  = state != IDLE;
endmodule
